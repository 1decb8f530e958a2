#pragma once

#include "scope_kinds.h"

#include <functional>
#include <vector>

namespace qrw {

// Where a slot header sends the waveform kinds of the new layout.
using ScopeSetSender = std::function<void(const std::vector<ScopeTypes>& kinds)>;

// broadcastScopeSet to the application's NDI service.
ScopeSetSender defaultScopeSetSender();

} // namespace qrw
