#include "cube_file_import.h"

#include "app_logger.h"
#include "known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace qrw {

namespace {

const QString kCubeExtension = QStringLiteral(".cube");

// The last component's extension, compared as it stands: "A.CUBE" is none.
bool hasCubeExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && name.mid(dot) == kCubeExtension;
}

} // namespace

QString lutFolder()
{
    return knownFolders::documents() + QStringLiteral("/Quarvo/luts");
}

QStringList cubeFilesOf(const QList<QUrl>& dropped)
{
    QStringList files;
    for (const QUrl& url : dropped) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (hasCubeExtension(path) && !QFileInfo(path).isDir()) {
            files.push_back(path);
        }
    }
    return files;
}

QStringList copyCubeFiles(const QStringList& files, const QString& folder)
{
    QStringList written;
    if (!QDir().mkpath(folder)) {
        logError("Could not create the LUT folder " + folder.toStdString(), LogServices::gfx);
        return written;
    }
    for (const QString& file : files) {
        const QFileInfo source(file);
        if (!source.isFile()) {
            continue;
        }
        const QString target = folder + QStringLiteral("/") + source.fileName();
        if (QFileInfo::exists(target)) {
            continue;
        }
        QFile copy(file);
        if (!copy.copy(target)) {
            logError("Could not copy " + file.toStdString() + " to " + target.toStdString() + ": " +
                         copy.errorString().toStdString(),
                     LogServices::gfx);
            return written;
        }
        written.push_back(target);
    }
    return written;
}

void importCubeFiles(const QList<QUrl>& dropped, StateHolder<CubeDropFlags>& flags, const QString& folder,
                     QObject* context)
{
    const QStringList files = cubeFilesOf(dropped);
    CubeDropFlags shown = flags.read();
    shown.dropResult = !files.isEmpty();
    flags.replace(shown);
    QTimer::singleShot(kCubeDropResetMs, context, [&flags] { flags.replace(CubeDropFlags{}); });
    (void)copyCubeFiles(files, folder);
}

} // namespace qrw
