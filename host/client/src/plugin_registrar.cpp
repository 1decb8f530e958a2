/*
 * Keeps one C++ PluginRegistrar per C registrar handle, together with the plug-ins added to it.
 * The wrapper is created on first use, found again through a static map, and deleted by the
 * destruction handler it sets on the handle.
 */
#include "qrw_host_client/plugin_registrar.h"

#include <map>

namespace qrw::host {
namespace {

// Wrappers by handle; touched on the UI thread only.
std::map<QrwPluginRegistrarRef, PluginRegistrar*>& wrappers()
{
    static std::map<QrwPluginRegistrarRef, PluginRegistrar*> map;
    return map;
}

} // namespace

PluginRegistrar& PluginRegistrar::forHandle(QrwPluginRegistrarRef registrar)
{
    auto& map = wrappers();
    const auto it = map.find(registrar);
    if (it != map.end())
        return *it->second;
    auto* wrapper = new PluginRegistrar(registrar);
    map.emplace(registrar, wrapper);
    // From here on the handle decides the wrapper's lifetime: onRegistrarDestroyed deletes it, so
    // callers must not keep the reference beyond the handle.
    QrwPluginRegistrarSetDestructionHandler(registrar, onRegistrarDestroyed, wrapper);
    return *wrapper;
}

PluginRegistrar::PluginRegistrar(QrwPluginRegistrarRef registrar)
    : m_registrar(registrar),
      m_messenger(QrwPluginRegistrarGetMessenger(registrar)),
      m_textureRegistrar(QrwPluginRegistrarGetTextureRegistrar(registrar))
{}

PluginRegistrar::~PluginRegistrar()
{
    // Plug-ins go first: they still use the messenger and the textures.
    while (!m_plugins.empty())
        m_plugins.pop_back();
    // Without this, a new registrar at the same address would be given the deleted wrapper.
    wrappers().erase(m_registrar);
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin)
{
    m_plugins.push_back(std::move(plugin));
}

void PluginRegistrar::onRegistrarDestroyed(void* userData)
{
    delete static_cast<PluginRegistrar*>(userData);
}

} // namespace qrw::host
