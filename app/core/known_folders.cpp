#include "known_folders.h"

#include "app_errors.h"

#include <QDir>
#include <QStandardPaths>

namespace qrw::knownFolders {

namespace {

const QString kProductFolder = QStringLiteral("Quarvo");

QString ensureFolder(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) {
        throw FileSystemError("No user folder is known for this platform location");
    }
    return madeFolder(base, kProductFolder);
}

} // namespace

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString applicationSupport()
{
    return ensureFolder(QStandardPaths::GenericConfigLocation);
}

QString applicationData()
{
    return ensureFolder(QStandardPaths::GenericDataLocation);
}

QString madeFolder(const QString& base, const QString& name)
{
    const QString folder = base + QStringLiteral("/") + name;
    if (!QDir().mkpath(folder)) {
        throw FileSystemError("Cannot create the folder " + folder.toStdString());
    }
    return folder;
}

} // namespace qrw::knownFolders
