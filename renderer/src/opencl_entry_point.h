#pragma once

// Entry points of OpenCL after 1.2, looked up at run time in the OpenCL
// library this process loaded. Older loaders (Wine's opencl.dll among them)
// lack them; linked directly, such a call stops the renderer from loading at
// all on Windows and ends the process at the call on Linux.

namespace qrw::renderer {

// The loader's function `name`, or null when the loader has none.
void* openClEntryPoint(const char* name);

} // namespace qrw::renderer
