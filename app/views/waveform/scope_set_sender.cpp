/*
 * Wraps broadcastScopeSet, asking for the service instance at each send.
 */
#include "scope_set_sender.h"

#include "capture_sources.h"

namespace qrw {

ScopeSetSender defaultScopeSetSender()
{
    return [](const std::vector<ScopeTypes>& kinds) { broadcastScopeSet(NdiService::instance(), kinds); };
}

} // namespace qrw
