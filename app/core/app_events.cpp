/*
 * Holds the single AppEvents object that callers of instance share.
 */
#include "app_events.h"

namespace qrw {

AppEvents& AppEvents::instance()
{
    static AppEvents events;
    return events;
}

} // namespace qrw
