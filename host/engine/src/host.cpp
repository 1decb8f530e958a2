/*
 * Joins a message hub and a texture registry to one UI dispatcher and lends their handles to
 * plug-ins through registrars. Loading a library resolves its export and then takes the same
 * registration path as a plug-in already in the process. Teardown depends on its order, since
 * plug-in callbacks and queued tasks must run while the libraries holding their code are still
 * loaded.
 */
#include "qrw_host/host.h"

#include <stdexcept>

#include "handles.h"
#include "qrw_host/message_hub.h"
#include "qrw_host/texture_registry.h"
#include "qrw_host/ui_dispatcher.h"
#include "qrw_native/shared_library.h"

namespace qrw::host {

struct Host::Registrar {
    QrwPluginRegistrar handle;
};

// The dispatcher is declared first in the class, so it exists before the hub and the registry that
// are given a reference to it.
Host::Host(QObject* parent)
    : QObject(parent),
      m_dispatcher(std::make_unique<UiDispatcher>()),
      m_hub(std::make_unique<MessageHub>(*m_dispatcher)),
      m_textures(std::make_unique<TextureRegistry>(
          *m_dispatcher, [this](std::int64_t textureId) { emit textureFrameUpdated(textureId); }))
{}

Host::~Host()
{
    while (!m_registrars.empty()) {
        // Taken off the list before its callback runs; the local keeps the handle alive until that
        // callback returns.
        const auto registrar = std::move(m_registrars.back());
        m_registrars.pop_back();
        if (registrar->handle.onDestroyed)
            registrar->handle.onDestroyed(registrar->handle.destroyedUserData);
    }
    // Stopping first lets the raster thread post its last completions, which the first drain runs.
    // Answering pending messages calls reply callbacks that may post more work, hence the second
    // drain.
    m_textures->stop();
    m_dispatcher->drain();
    m_hub->answerPending();
    m_dispatcher->drain();
    // The textures' copy callbacks may live in the libraries: they go first.
    m_textures.reset();
    m_libraries.clear();
}

QrwMessengerRef Host::messenger()
{
    return m_hub->handle(MessageHub::End::application);
}

QrwTextureRegistrarRef Host::textureRegistrar()
{
    return m_textures->handle();
}

void Host::registerPlugin(const std::string& name, QrwPluginRegisterFunction registerFunction)
{
    if (!registerFunction)
        throw std::invalid_argument("plug-in " + name + " has no register function");
    auto registrar = std::make_unique<Registrar>();
    registrar->handle.name = name;
    registrar->handle.messenger = m_hub->handle(MessageHub::End::plugin);
    registrar->handle.textureRegistrar = m_textures->handle();
    QrwPluginRegistrarRef handle = &registrar->handle;
    // Stored before the call because the plug-in may keep the handle; the struct is on the heap,
    // so its address holds when the vector grows.
    m_registrars.push_back(std::move(registrar));
    registerFunction(handle);
}

void Host::loadPlugin(const std::filesystem::path& library, const std::string& registerExport)
{
    auto loaded = std::make_unique<SharedLibrary>(library);
    auto* function = reinterpret_cast<QrwPluginRegisterFunction>(loaded->symbol(registerExport.c_str()));
    if (!function)
        throw std::runtime_error(library.string() + " does not export " + registerExport);
    m_libraries.push_back(std::move(loaded));
    // The registrar's name is the file name without its last extension:
    // "plugins/libcamera_plugin.so" gives "libcamera_plugin".
    registerPlugin(library.stem().string(), function);
}

std::shared_ptr<const TextureImage> Host::textureImage(std::int64_t textureId) const
{
    return m_textures->image(textureId);
}

std::vector<std::size_t> Host::textureSpareCounts(std::int64_t textureId) const
{
    return m_textures->spareCounts(textureId);
}

void Host::setTextureDrawn(std::int64_t textureId, bool drawn)
{
    m_textures->setDrawn(textureId, drawn);
}

bool Host::textureDrawn(std::int64_t textureId) const
{
    return m_textures->drawn(textureId);
}

void Host::setRasterProbe(std::function<void(std::int64_t textureId)> probe)
{
    m_textures->setProbe(std::move(probe));
}

int Host::runPendingTasks()
{
    return m_dispatcher->drain();
}

} // namespace qrw::host
