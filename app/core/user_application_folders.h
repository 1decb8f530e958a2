#pragma once

#include <QString>

// Where the application keeps its per-user files, as the platform places
// them; the calls of each platform stay in this one file pair.
namespace qrw {

struct UserApplicationFolders {
    // Settings. Empty when the platform knows no such folder.
    QString support;
    // Crash reports. Empty when the platform knows no such folder.
    QString data;
};

// Windows: one folder for both, <roaming AppData>/<company>/<product> with
// the names of the running executable's version information (see
// application_folder_name.h). Elsewhere: "Quarvo" in the XDG config and data
// locations. Nothing is created here.
UserApplicationFolders userApplicationFolders();

} // namespace qrw
