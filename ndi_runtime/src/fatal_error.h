#pragma once

#include <string_view>

namespace qrw::ndi {

// A caller broke the runtime's contract (a dead handle, a frame freed twice,
// something still alive at shutdown): say what on stderr and abort, as a
// debugging runtime would, instead of corrupting memory.
[[noreturn]] void fatalError(std::string_view function, std::string_view problem);

} // namespace qrw::ndi
