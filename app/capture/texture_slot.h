#pragma once

#include "state_holder.h"

#include <cstdint>
#include <utility>

namespace qrw {

// What one texture slot shows now: the plug-in's texture id and the frame
// handed to it. Immutable; every assignment to the slot's notifier counts as
// a change, even with equal fields.
struct TextureSlot {
    std::int64_t textureId = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // RGBA pixels now shown, owned by the slot; null before the first frame.
    std::uint8_t* buffer = nullptr;

    TextureSlot copyWith(std::int32_t newWidth, std::int32_t newHeight) const
    {
        return {textureId, newWidth, newHeight, buffer};
    }
    TextureSlot copyWith(std::int32_t newWidth, std::int32_t newHeight, std::uint8_t* newBuffer) const
    {
        return {textureId, newWidth, newHeight, newBuffer};
    }
    std::pair<double, double> size() const { return {static_cast<double>(width), static_cast<double>(height)}; }
};

using TextureSlotNotifier = StateHolder<TextureSlot>;

} // namespace qrw
