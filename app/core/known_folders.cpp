#include "known_folders.h"

#include "app_errors.h"
#include "user_application_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace qrw::knownFolders {

namespace {

QString ensureFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        throw FileSystemError("No user folder is known for this platform location");
    }
    if (!QDir().mkpath(folder)) {
        throw FileSystemError("Cannot create the folder " + folder.toStdString());
    }
    return folder;
}

} // namespace

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString applicationSupport()
{
    return ensureFolder(userApplicationFolders().support);
}

QString applicationData()
{
    return ensureFolder(userApplicationFolders().data);
}

QString madeFolder(const QString& base, const QString& name)
{
    return ensureFolder(base + QStringLiteral("/") + name);
}

} // namespace qrw::knownFolders
