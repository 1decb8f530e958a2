#pragma once

#include "native_buffer.h"
#include "support/pump_events.h"
#include "texture_registry.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host_client/binary_messenger.h>
#include <qrw_host_client/method_channel.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace qrw::test {

// The desktop host with the "pixel_surface" plug-in and the twenty texture
// slots registered, as the program has them once started. The slots keep
// the buffers they show; they go back when this ends, after the host, so
// nothing reads them any more. Needs a running Q(Core)Application.
class SlotHost {
public:
    // `release` takes the buffers the slots let go of; releaseNativeBuffer by default.
    explicit SlotHost(TextureRegistry::Release release = {})
        : m_release(release ? std::move(release) : TextureRegistry::Release(&releaseNativeBuffer))
    {
        host = std::make_unique<host::Host>();
        host::PluginRegistrant::registerAll(*host, {"pixel_surface"});
        messenger = std::make_unique<host::BinaryMessenger>(host->messenger());
        channel = std::make_unique<host::MethodChannel>(*messenger, "pixel_surface");
        bool registered = false;
        std::string failure;
        TextureRegistry::registerAll(
            *channel, host.get(), [&registered](bool) { registered = true; },
            [&failure](const std::string& error) { failure = error; }, m_release);
        if (!pumpEvents([&] { return registered || !failure.empty(); }, std::chrono::seconds(10)) || !registered) {
            throw std::runtime_error("the texture slots were not registered: " + failure);
        }
    }
    SlotHost(const SlotHost&) = delete;
    SlotHost& operator=(const SlotHost&) = delete;

    ~SlotHost()
    {
        pumpEvents([] { return false; }, std::chrono::milliseconds(50)); // pending releases
        std::array<std::uint8_t*, TextureRegistry::kSlotCount> shown{};
        for (int slot = 0; slot < TextureRegistry::kSlotCount; ++slot) {
            shown[static_cast<std::size_t>(slot)] = registry().slot(slot)->read().buffer;
        }
        channel.reset();
        messenger.reset();
        host.reset();
        for (std::uint8_t* buffer : shown) {
            if (buffer != nullptr) {
                m_release(buffer);
            }
        }
    }

    static TextureRegistry& registry() { return *TextureRegistry::instance(); }

    std::unique_ptr<host::Host> host;
    std::unique_ptr<host::BinaryMessenger> messenger;
    std::unique_ptr<host::MethodChannel> channel;

private:
    TextureRegistry::Release m_release;
};

} // namespace qrw::test
