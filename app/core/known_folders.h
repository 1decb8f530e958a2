#pragma once

#include <QString>

// The user's folders the application keeps its files in.
namespace qrw::knownFolders {

// The documents folder; logs, stills, LUTs and colormaps live under "Quarvo/".
QString documents();

// The per-user application-support folder ("Quarvo" in the XDG config
// location; on Windows <roaming AppData>/<company>/<product>), created when
// it is missing. Raises FileSystemError.
QString applicationSupport();

// The per-user data folder of the application ("Quarvo" in the XDG data
// location; on Windows the support folder), created when it is missing.
// Raises FileSystemError.
QString applicationData();

// The folder `name` under `base`, created when it is missing. Raises
// FileSystemError.
QString madeFolder(const QString& base, const QString& name);

} // namespace qrw::knownFolders
