/*
 * Finds colormap files, reads them and makes one the current colormap. Listing a folder also
 * tidies the stored path, so that the settings do not keep pointing to a file outside the list.
 * Loading turns a missing or malformed file into a logged empty result, whereas read failures are
 * raised to the caller. Applying a file changes the state and notifies the renderer's listeners
 * only after a successful load.
 */
#include "colormap_files.h"

#include "app_errors.h"
#include "app_events.h"
#include "app_logger.h"
#include "app_settings_notifier.h"
#include "colormap_reader.h"
#include "colormap_state.h"
#include "crash_report_setup.h"
#include "crash_reporter.h"
#include "known_folders.h"
#include "user_file_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qrw {

namespace {

const QString kColormapsFolder = QStringLiteral("Quarvo/colormaps");
const QString kColormapExtension = QStringLiteral(".json");

} // namespace

QString pathExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must not come first, so ".json" has no extension; "a.b.json" gives ".json" and a
    // name without a dot gives "".
    return dot > 0 ? name.mid(dot) : QString();
}

std::optional<Colormap> loadColormapFile(const QString& path, CrashReporter& reporter)
{
    logInfo("Opening file " + path.toStdString(), LogServices::gfx);
    if (!QFileInfo::exists(path)) {
        logError("Provided file doesn't exist.", LogServices::gfx);
        return std::nullopt;
    }
    const std::string text = UserFileReader::readAll(path, kMaxColormapFileBytes);
    ColormapRead read = readColormap(text);
    // Logged for every outcome, so a file that parsed may still leave error lines.
    for (const std::string& line : read.errors) {
        logError(line, LogServices::gfx);
    }
    switch (read.outcome) {
    case ColormapRead::Outcome::invalidJson:
        // The error is built only for the report and not thrown. The reader has to supply at least
        // one error line with this outcome, since front() on an empty list is undefined.
        reporter.captureException(FormatError(read.errors.front()), std::nullopt,
                                  jsonAttachmentHint(text, path.toStdString()));
        return std::nullopt;
    case ColormapRead::Outcome::structureMismatch:
        return std::nullopt;
    case ColormapRead::Outcome::parsed:
        break;
    }
    logSuccess("Successfully parsed Colormap " + QFileInfo(path).fileName().toStdString(), LogServices::gfx);
    // A member of a local object is not moved implicitly on return, so without std::move the stops
    // would be copied.
    return std::move(read.stops);
}

void applyColormapFile(const QString& path, ColormapState& state, CrashReporter& reporter)
{
    std::optional<Colormap> colormap = loadColormapFile(path, reporter);
    if (!colormap) {
        return;
    }
    // The state is set before the broadcast so that listeners already find the new colormap.
    state.setColormap(std::move(*colormap));
    AppEvents::instance().renderParametersChanged.broadcast();
}

QString colormapsFolder()
{
    const QString documents = knownFolders::documents();
    if (documents.isEmpty()) {
        throw FileSystemError("No documents folder is known for this user");
    }
    return knownFolders::madeFolder(documents, kColormapsFolder);
}

QStringList colormapFilesIn(const QString& folder)
{
    const QDir dir(folder);
    QStringList names;
    // QDir leaves out hidden files unless asked, so Hidden is needed to list a name like
    // ".warm.json".
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        // The comparison is case-sensitive: "warm.JSON" is left out.
        if (pathExtension(entry.fileName()) == kColormapExtension) {
            names.push_back(entry.fileName());
        }
    }
    // QDir sorts without regard to case by default; this order goes by character code, so "Z.json"
    // comes before "a.json".
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names) {
        paths.push_back(folder + QStringLiteral("/") + name);
    }
    return paths;
}

QStringList listColormapFiles(const QString& folder, AppSettingsNotifier& settings)
{
    const QStringList files = colormapFilesIn(folder);
    const std::optional<std::string>& stored = settings.state().falseColorMapPath;
    // The stored path must match a listed one character for character, starting with the same
    // spelling of the folder. An empty folder therefore clears it too.
    if (!stored || !files.contains(QString::fromStdString(*stored))) {
        settings.clearFalseColorMapPath();
    }
    return files;
}

} // namespace qrw
