#pragma once

#include "native_buffer.h"
#include "texture_registry.h"
#include "ui_state_notifier.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host_client/binary_messenger.h>
#include <qrw_host_client/method_channel.h>

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace qrw::test {

// The desktop host with the plug-in and the twenty texture slots, so a
// picture view shows what the slots are given. Frames are handed over as the
// live road does and waited for until the raster thread has copied them.
class PictureHost {
public:
    PictureHost()
    {
        host = std::make_unique<host::Host>();
        host::PluginRegistrant::registerAll(*host, {"pixel_surface"});
        messenger = std::make_unique<host::BinaryMessenger>(host->messenger());
        channel = std::make_unique<host::MethodChannel>(*messenger, "pixel_surface");
        bool registered = false;
        TextureRegistry::registerAll(
            *channel, host.get(), [&registered](bool) { registered = true; },
            [](const std::string& error) { throw std::runtime_error(error); });
        if (!pump([&registered] { return registered; })) {
            throw std::runtime_error("the texture slots were not registered");
        }
        uiStateHolder().setTexturesInitialized(true);
    }
    PictureHost(const PictureHost&) = delete;
    PictureHost& operator=(const PictureHost&) = delete;

    // The slots keep the buffers they show; they go back once nothing reads them.
    ~PictureHost()
    {
        uiStateHolder().setTexturesInitialized(false);
        pump([] { return false; }, std::chrono::milliseconds(50));
        std::array<std::uint8_t*, TextureRegistry::kSlotCount> shown{};
        for (int slot = 0; slot < TextureRegistry::kSlotCount; ++slot) {
            shown[static_cast<std::size_t>(slot)] = registry().slot(slot)->read().buffer;
        }
        channel.reset();
        messenger.reset();
        host.reset();
        for (std::uint8_t* buffer : shown) {
            releaseNativeBuffer(buffer);
        }
    }

    static TextureRegistry& registry() { return *TextureRegistry::instance(); }

    static bool pump(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limit.count()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Hands a width x height picture, coloured by `colour(x, y)`, to the slot
    // and waits until the host shows it.
    void showFrame(int slot, int width, int height, const std::function<QColor(int x, int y)>& colour)
    {
        std::uint8_t* buffer = allocateNativeBuffer(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QColor c = colour(x, y);
                std::uint8_t* pixel = buffer + (static_cast<std::size_t>(y) * width + x) * 4;
                pixel[0] = static_cast<std::uint8_t>(c.red());
                pixel[1] = static_cast<std::uint8_t>(c.green());
                pixel[2] = static_cast<std::uint8_t>(c.blue());
                pixel[3] = static_cast<std::uint8_t>(c.alpha());
            }
        }
        const std::int64_t id = registry().slot(slot)->read().textureId;
        bool copied = false;
        const auto connection = QObject::connect(host.get(), &host::Host::textureFrameUpdated,
                                                 [&copied, id](qint64 updated) { copied = copied || updated == id; });
        registry().updateFrame(slot, buffer, width, height);
        const bool shown = pump([&] { return copied && registry().slot(slot)->read().buffer == buffer; });
        QObject::disconnect(connection);
        if (!shown) {
            throw std::runtime_error("slot " + std::to_string(slot) + " did not show its frame");
        }
    }

    std::unique_ptr<host::Host> host;
    std::unique_ptr<host::BinaryMessenger> messenger;
    std::unique_ptr<host::MethodChannel> channel;
};

// Seven 75 % bars: white, yellow, cyan, green, magenta, red, blue.
inline QColor barAt(int x, int width)
{
    static const std::array<QColor, 7> bars = {QColor(191, 191, 191), QColor(191, 191, 0), QColor(0, 191, 191),
                                               QColor(0, 191, 0),     QColor(191, 0, 191), QColor(191, 0, 0),
                                               QColor(0, 0, 191)};
    return bars[static_cast<std::size_t>(std::min(6, x * 7 / width))];
}

} // namespace qrw::test
