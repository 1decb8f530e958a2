#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qrw::host {

class Host;

// Loads and registers the plug-ins a program is built with, at start-up.
//
// A plug-in named `name` (lower-case letters, digits and '_', starting with a
// letter) is the library "lib<name>_plugin.so" in the plug-in folder, and its
// register export is <Name>PluginRegisterWithRegistrar, <Name> being the name
// with its first letter in upper case.
class PluginRegistrant {
public:
    // The plug-in folder of an installation, relative to the working folder.
    static constexpr const char* kDefaultFolder = "plugins";

    static std::filesystem::path libraryPath(const std::filesystem::path& folder, const std::string& name);
    static std::string registerExport(const std::string& name);

    // Registers every plug-in in order. Raises std::invalid_argument for a
    // name outside the rule and std::runtime_error for a plug-in that does not
    // load; the plug-ins registered before stay registered.
    static void registerAll(Host& host, const std::vector<std::string>& names,
                            const std::filesystem::path& folder = kDefaultFolder);
};

} // namespace qrw::host
