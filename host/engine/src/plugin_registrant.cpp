/*
 * Turns plug-in names into a library path and an export symbol and has the host load each pair.
 * Both conversions check the name first, so a bad one throws before the host is called for it.
 */
#include "qrw_host/plugin_registrant.h"

#include <stdexcept>

#include "qrw_host/host.h"

namespace qrw::host {
namespace {

// Names become file names: nothing that could leave the plug-in folder.
void checkName(const std::string& name)
{
    // The first character must be a lower-case letter because `registerExport` capitalises it by
    // arithmetic; an empty name fails before `name[0]` is read.
    bool valid = !name.empty() && name[0] >= 'a' && name[0] <= 'z';
    for (const char c : name) {
        valid = valid && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    }
    if (!valid)
        throw std::invalid_argument("invalid plug-in name \"" + name + "\"");
}

} // namespace

std::filesystem::path PluginRegistrant::libraryPath(const std::filesystem::path& folder, const std::string& name,
                                                    Naming naming)
{
    checkName(name);
    return folder / (naming == Naming::windows ? name + "_plugin.dll" : "lib" + name + "_plugin.so");
}

std::string PluginRegistrant::registerExport(const std::string& name)
{
    checkName(name);
    std::string symbol = name;
    // For example, "url_tools" becomes "Url_toolsPluginRegisterWithRegistrar".
    symbol[0] = static_cast<char>(symbol[0] - 'a' + 'A');
    return symbol + "PluginRegisterWithRegistrar";
}

void PluginRegistrant::registerAll(Host& host, const std::vector<std::string>& names,
                                   const std::filesystem::path& folder)
{
    // Loads in list order; an exception ends the loop with the earlier plug-ins already loaded.
    for (const auto& name : names)
        host.loadPlugin(libraryPath(folder, name), registerExport(name));
}

} // namespace qrw::host
