#pragma once

#include <memory>
#include <vector>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host_client/binary_messenger.h"
#include "qrw_host_client/plugin.h"
#include "qrw_host_client/texture_registrar.h"

namespace qrw::host {

// C++ side of one registrar handle. It owns the plug-in objects handed to it
// and is destroyed, with them, when the host destroys the registrar at
// shutdown. UI thread only.
class PluginRegistrar {
public:
    // The one wrapper of this handle, created on first use.
    static PluginRegistrar& forHandle(QrwPluginRegistrarRef registrar);

    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    BinaryMessenger& messenger() { return m_messenger; }
    TextureRegistrar& textureRegistrar() { return m_textureRegistrar; }

    void addPlugin(std::unique_ptr<Plugin> plugin);

private:
    explicit PluginRegistrar(QrwPluginRegistrarRef registrar);
    ~PluginRegistrar();
    static void onRegistrarDestroyed(void* userData);

    QrwPluginRegistrarRef m_registrar;
    BinaryMessenger m_messenger;
    TextureRegistrar m_textureRegistrar;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

} // namespace qrw::host
