#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qrw::test {

// True when this Windows program runs under Wine, which exports
// wine_get_version from its ntdll; a case skips where Wine falls short of
// Windows, and only there.
inline bool underWine()
{
#if defined(_WIN32)
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace qrw::test
