#pragma once

#include <QString>

#include <optional>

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

// Folders that stand in for the user's.
struct Places {
    QString documents;
    QString applicationSupport;
    QString applicationData;
};

// Puts `places` in place of the user's folders for its lifetime (nullopt:
// the user's own again). For tests on Windows, which takes the user's
// folders from the profile, where no environment variable moves them. Made
// and ended by a test while nothing else asks for a folder.
class ScopedPlaces {
public:
    explicit ScopedPlaces(std::optional<Places> places);
    ~ScopedPlaces();
    ScopedPlaces(const ScopedPlaces&) = delete;
    ScopedPlaces& operator=(const ScopedPlaces&) = delete;

private:
    std::optional<Places> m_places;
    const std::optional<Places>* m_previous;
};

} // namespace qrw::knownFolders
