#include "known_folders.h"

#include "app_errors.h"
#include "user_application_folders.h"

#include <QDir>
#include <QStandardPaths>

#include <atomic>

namespace qrw::knownFolders {

namespace {

QString ensureFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        throw FileSystemError("No user folder is known for this platform location");
    }
    // mkpath also makes missing parents and succeeds when the folder is already there, so repeated
    // lookups do no harm.
    if (!QDir().mkpath(folder)) {
        throw FileSystemError("Cannot create the folder " + folder.toStdString());
    }
    return folder;
}

std::atomic<const std::optional<Places>*>& installed()
{
    static std::atomic<const std::optional<Places>*> places{nullptr};
    return places;
}

// The places in use instead of the user's folders, if any.
const Places* standIns()
{
    const std::optional<Places>* places = installed().load();
    // A null pointer means no scope is alive; a scope holding nullopt gives the same answer and so
    // hides an outer scope's places.
    return places != nullptr && places->has_value() ? &**places : nullptr;
}

} // namespace

QString documents()
{
    if (const Places* places = standIns()) {
        return places->documents;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString applicationSupport()
{
    const Places* places = standIns();
    return ensureFolder(places != nullptr ? places->applicationSupport : userApplicationFolders().support);
}

QString applicationData()
{
    const Places* places = standIns();
    return ensureFolder(places != nullptr ? places->applicationData : userApplicationFolders().data);
}

QString madeFolder(const QString& base, const QString& name)
{
    return ensureFolder(base + QStringLiteral("/") + name);
}

// m_places is declared before m_previous, so it is filled before the exchange publishes its
// address.
ScopedPlaces::ScopedPlaces(std::optional<Places> places)
    : m_places(std::move(places)), m_previous(installed().exchange(&m_places))
{}

ScopedPlaces::~ScopedPlaces()
{
    installed().store(m_previous);
}

} // namespace qrw::knownFolders
