#pragma once

// The ten images of one render, described once: where the caller's pointer
// stands in DstPointers, the live texture slot that shows it (the still's
// slot is the one above), its size and what it shows. The renderer sizes
// its buffers and read-backs by it; the capture engine, the stills and the
// benchmarks size and route the caller's memory by it.

#include "qrw_renderer_opencl.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qrw {

inline constexpr std::uint32_t kWaveformImageWidth = 580;
inline constexpr std::uint32_t kWaveformImageHeight = 256;
inline constexpr std::uint32_t kSquareScopeImageSide = 256;
inline constexpr std::uint64_t kWaveformImageBytes = std::uint64_t{kWaveformImageWidth} * kWaveformImageHeight * 4;
inline constexpr std::uint64_t kSquareScopeImageBytes =
    std::uint64_t{kSquareScopeImageSide} * kSquareScopeImageSide * 4;

enum class RenderImageKind { picture, falseColor, waveform, squareScope };

// In the order of the application's waveform kinds.
enum class WaveformImage { luma, rgbOverlaid, rgbParade, yuvParade, rgbBlackLevel };
// In the order of the application's square scope kinds.
enum class SquareScopeImage { vector, chroma, diamond };

struct RenderImage {
    std::uint8_t* DstPointers::*member;
    int slot; // the live texture slot
    RenderImageKind kind;
    WaveformImage waveform;       // for a waveform only
    SquareScopeImage squareScope; // for a square scope only
    // Zero for the images of the frame's own size.
    std::uint32_t width;
    std::uint32_t height;

    constexpr bool frameSized() const { return width == 0; }
    constexpr std::uint32_t widthFor(std::uint32_t frameWidth) const { return frameSized() ? frameWidth : width; }
    constexpr std::uint32_t heightFor(std::uint32_t frameHeight) const { return frameSized() ? frameHeight : height; }
    constexpr std::uint64_t bytes(std::uint32_t frameWidth, std::uint32_t frameHeight) const
    {
        return std::uint64_t{widthFor(frameWidth)} * heightFor(frameHeight) * 4;
    }
    // Its place among the ten in slot order, the order in which the capture
    // engine hands them over.
    constexpr std::size_t slotIndex() const { return static_cast<std::size_t>(slot) / 2; }
    constexpr int stillSlot() const { return slot + 1; }
};

inline constexpr std::size_t kRenderImageCount = 10;

namespace render_image_detail {

constexpr RenderImage frameImage(std::uint8_t* DstPointers::*member, int slot, RenderImageKind kind)
{
    return {member, slot, kind, WaveformImage::luma, SquareScopeImage::vector, 0, 0};
}
constexpr RenderImage waveform(std::uint8_t* DstPointers::*member, int slot, WaveformImage which)
{
    return {member,
            slot,
            RenderImageKind::waveform,
            which,
            SquareScopeImage::vector,
            kWaveformImageWidth,
            kWaveformImageHeight};
}
constexpr RenderImage square(std::uint8_t* DstPointers::*member, int slot, SquareScopeImage which)
{
    return {member,
            slot,
            RenderImageKind::squareScope,
            WaveformImage::luma,
            which,
            kSquareScopeImageSide,
            kSquareScopeImageSide};
}

} // namespace render_image_detail

// In DstPointers order, which is also the order of the render's read-backs.
inline constexpr std::array<RenderImage, kRenderImageCount> renderImages = {
    render_image_detail::frameImage(&DstPointers::img_rgba, 0, RenderImageKind::picture),
    render_image_detail::frameImage(&DstPointers::img_false_color, 2, RenderImageKind::falseColor),
    render_image_detail::waveform(&DstPointers::wf_luma, 4, WaveformImage::luma),
    render_image_detail::waveform(&DstPointers::wf_rgb, 6, WaveformImage::rgbOverlaid),
    render_image_detail::waveform(&DstPointers::wf_rgb_parade, 8, WaveformImage::rgbParade),
    render_image_detail::waveform(&DstPointers::wf_rgb_blacks, 14, WaveformImage::rgbBlackLevel),
    render_image_detail::waveform(&DstPointers::wf_yuv_parade, 12, WaveformImage::yuvParade),
    render_image_detail::square(&DstPointers::sc_vector, 10, SquareScopeImage::vector),
    render_image_detail::square(&DstPointers::sc_chroma, 16, SquareScopeImage::chroma),
    render_image_detail::square(&DstPointers::sc_diamond, 18, SquareScopeImage::diamond),
};

// Whether a render that answered `result` left `image` as it was because the
// device cannot make it; every other wanted image was made.
constexpr bool refusedBy(qrw_rocl_result_e result, const RenderImage& image)
{
    return result == qrw_rocl_res_waveforms_not_supported && image.kind == RenderImageKind::waveform;
}

// The image that comes `index`-th in slot order (`index` below renderImageCount).
constexpr const RenderImage& renderImageInSlotOrder(std::size_t index)
{
    for (const RenderImage& image : renderImages) {
        if (image.slotIndex() == index) {
            return image;
        }
    }
    return renderImages[0];
}

constexpr bool renderImageSlotsAreEveryOtherSlot()
{
    std::array<bool, kRenderImageCount> seen{};
    for (const RenderImage& image : renderImages) {
        if (image.slot % 2 != 0 || image.slotIndex() >= kRenderImageCount || seen[image.slotIndex()]) {
            return false;
        }
        seen[image.slotIndex()] = true;
    }
    return true;
}
static_assert(renderImageSlotsAreEveryOtherSlot(), "each image has one even live slot of its own, 0 to 18");

} // namespace qrw
