/*
 * Loads the font files of a folder into Qt's font database and bridges the gap between the family
 * names they report and the names the views ask for. A small alias table drives both the
 * substitutions and the returned list.
 */
#include "font_registry.h"

#include "app_logger.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include <array>
#include <utility>

namespace qrw {

namespace {

// The one place where reported family names become the names the views use.
constexpr std::array<std::pair<QStringView, QStringView>, 3> kFamilyAliases{{
    {u"Open Sans", u"OpenSans"},
    {u"Roboto Mono", u"RobotoMono"},
    {u"Material Icons", u"MaterialIcons"},
}};

} // namespace

QString FontRegistry::defaultFolder()
{
    // A relative path, so QDir resolves it against the current working directory.
    return QStringLiteral("assets/fonts");
}

QString FontRegistry::appFamilyFor(const QString& reportedFamily)
{
    for (const auto& [reported, app] : kFamilyAliases) {
        // The match is exact, including case and spaces; an unlisted name passes through
        // unchanged.
        if (reportedFamily == reported) {
            return app.toString();
        }
    }
    return reportedFamily;
}

QStringList FontRegistry::registerFolder(const QString& folder)
{
    QStringList added;
    const QDir dir(folder);
    const QStringList files = dir.entryList({"*.ttf", "*.otf", "*.woff", "*.woff2"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        logWarning("No font files in " + folder.toStdString());
    }
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id < 0) {
            logWarning("Could not load the font file " + dir.filePath(file).toStdString());
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            const QString app = appFamilyFor(family);
            if (app != family) {
                // The substitution runs from the app name to the real one: a request for
                // "OpenSans" falls back to "Open Sans".
                QFont::insertSubstitution(app, family);
            }
            // Several files, such as two weights, can report the same family, which is listed
            // once.
            if (!added.contains(app)) {
                added.append(app);
            }
        }
    }
    return added;
}

} // namespace qrw
