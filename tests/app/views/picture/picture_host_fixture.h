#pragma once

#include "support/slot_host.h"
#include "ui_state_notifier.h"

#include <QApplication>
#include <QColor>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qrw::test {

// The host's texture slots with the textures initialised, so a picture view
// shows what the slots are given. Frames are handed over as the live road
// does and waited for until the raster thread has copied them.
class PictureHost : public SlotHost {
public:
    PictureHost() { uiStateHolder().setTexturesInitialized(true); }
    ~PictureHost() { uiStateHolder().setTexturesInitialized(false); }

    static bool pump(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
    {
        return pumpEvents(done, limit);
    }

    // Hands a width x height picture, coloured by `colour(x, y)`, to the slot
    // and waits until the host shows it, or only until the slot holds it
    // while no view draws the slot's texture (the host copies it later).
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
        const bool shown =
            pump([&] { return (copied || !host->textureDrawn(id)) && registry().slot(slot)->read().buffer == buffer; });
        QObject::disconnect(connection);
        if (!shown) {
            throw std::runtime_error("slot " + std::to_string(slot) + " did not show its frame");
        }
    }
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
