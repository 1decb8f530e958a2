#pragma once

#include "qrw_host/host_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qrw::host {

class Host;

// Loads and registers the plug-ins a program is built with, at start-up.
//
// A plug-in named `name` (lower-case letters, digits and '_', starting with a
// letter) is the library "lib<name>_plugin.so" in the plug-in folder
// ("<name>_plugin.dll" on Windows, as the toolchains name a module there), and
// its register export is <Name>PluginRegisterWithRegistrar, <Name> being the
// name with its first letter in upper case.
class QRW_HOST_EXPORT PluginRegistrant {
public:
    // The plug-in folder of an installation, relative to the working folder.
    static constexpr const char* kDefaultFolder = "plugins";

    enum class Naming { posix, windows };
#if defined(_WIN32)
    static constexpr Naming kNaming = Naming::windows;
#else
    static constexpr Naming kNaming = Naming::posix;
#endif

    static std::filesystem::path libraryPath(const std::filesystem::path& folder, const std::string& name,
                                             Naming naming = kNaming);
    static std::string registerExport(const std::string& name);

    // Registers every plug-in in order. Raises std::invalid_argument for a
    // name outside the rule and std::runtime_error for a plug-in that does not
    // load; the plug-ins registered before stay registered.
    static void registerAll(Host& host, const std::vector<std::string>& names,
                            const std::filesystem::path& folder = kDefaultFolder);
};

} // namespace qrw::host
