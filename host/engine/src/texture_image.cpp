#include "qrw_host/texture_image.h"

#include <QColor>

#include <cstring>
#include <optional>

#include "qrw_host/smooth_scale.h"

namespace qrw::host {

namespace {

// One row: RGBA bytes to ARGB words, and whether every alpha is 255. Read as
// a little-endian word, an RGBA pixel is ABGR: red and blue swap places. The
// loop works on whole words without a branch so that it compiles to a few
// vector operations a pixel (this file is built with the vectoriser on); rows
// with translucent pixels are premultiplied afterwards.
bool convertRow(const std::uint8_t* __restrict in, std::uint32_t* __restrict out, std::size_t count)
{
    std::uint32_t alphas = 0xff000000u;
    for (std::size_t x = 0; x < count; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, in + 4 * x, sizeof pixel);
        alphas &= pixel;
        out[x] = (pixel & 0xff00ff00u) | ((pixel & 0xffu) << 16) | ((pixel >> 16) & 0xffu);
    }
    if ((alphas & 0xff000000u) == 0xff000000u)
        return true;
    for (std::size_t x = 0; x < count; ++x)
        out[x] = qPremultiply(out[x]);
    return false;
}

} // namespace

void TextureImage::assignRgba(const std::uint8_t* rgba, std::size_t newWidth, std::size_t newHeight)
{
    width = newWidth;
    height = newHeight;
    reduced.made = false;
    pixels.resize(width * height);
    const QSize frame(static_cast<int>(width), static_cast<int>(height));
    const ReducedPlace::Wanted wanted = place ? place->wanted() : ReducedPlace::Wanted{};
    const QRectF& device = wanted.device;
    std::optional<SmoothReducer> reducer;
    if (!device.isEmpty() && smoothScaleApplies(frame, device)) {
        const QRect covered = coveredPixels(device);
        reducer.emplace(frame, device, covered);
        if (reduced.pixels.size() != covered.size() || reduced.pixels.depth() != 32) {
            reduced.pixels = QImage(covered.size(), QImage::Format_ARGB32_Premultiplied);
        }
    }
    whole = !reducer || wanted.whole;
    bool allOpaque = true;
    if (whole) {
        std::size_t converted = 0;
        const auto convertTo = [&](std::size_t last) {
            for (; converted <= last && converted < height; ++converted) {
                allOpaque =
                    convertRow(rgba + converted * width * 4, pixels.data() + converted * width, width) && allOpaque;
            }
        };
        // Each reduced row right after the rows it blends, while they are hot.
        for (int row = 0; reducer && row < reducer->rows(); ++row) {
            convertTo(static_cast<std::size_t>(reducer->bottomRow(row)));
            reducer->reduceRow(row, pixels.data() + static_cast<std::size_t>(reducer->topRow(row)) * width,
                               pixels.data() + static_cast<std::size_t>(reducer->bottomRow(row)) * width,
                               reinterpret_cast<std::uint32_t*>(reduced.pixels.scanLine(row)));
        }
        convertTo(height);
    } else {
        // Only the rows the reduction blends, each converted once into one of
        // two rows; rows the reduction skips are not read at all.
        scratchRows.resize(2 * width);
        std::uint32_t* const buffers[2] = {scratchRows.data(), scratchRows.data() + width};
        int held[2] = {-1, -1};
        const auto rowAt = [&](int row, int keep) -> const std::uint32_t* {
            for (int s = 0; s < 2; ++s) {
                if (held[s] == row)
                    return buffers[s];
            }
            // Rows only grow: the row to keep stays, else the older goes.
            const int s = held[0] == keep ? 1 : held[1] == keep ? 0 : (held[0] <= held[1] ? 0 : 1);
            allOpaque = convertRow(rgba + static_cast<std::size_t>(row) * width * 4, buffers[s], width) && allOpaque;
            held[s] = row;
            return buffers[s];
        };
        for (int row = 0; row < reducer->rows(); ++row) {
            const int top = reducer->topRow(row);
            const int bottom = reducer->bottomRow(row);
            const std::uint32_t* topPixels = rowAt(top, bottom);
            const std::uint32_t* bottomPixels = rowAt(bottom, top);
            reducer->reduceRow(row, topPixels, bottomPixels,
                               reinterpret_cast<std::uint32_t*>(reduced.pixels.scanLine(row)));
        }
    }
    opaque = allOpaque;
    if (reducer) {
        reduced.pixels.reinterpretAsFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        reduced.device = device;
        reduced.made = true;
        reduced.byCopy = true;
    }
}

TextureImage TextureImage::fromRgba(const std::uint8_t* rgba, std::size_t width, std::size_t height)
{
    TextureImage image;
    image.assignRgba(rgba, width, height);
    return image;
}

QImage TextureImage::image() const
{
    if (!whole || width == 0 || height == 0 || pixels.size() < width * height)
        return {};
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), static_cast<int>(width), static_cast<int>(height),
                  static_cast<qsizetype>(width * 4),
                  opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

} // namespace qrw::host
