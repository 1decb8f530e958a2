/*
 * Picks a colour space from the override, or from the frame size when the override has no entry in
 * the table.
 */
#include "chroma_color_space.h"

#include <map>
#include <optional>

namespace qrw {

YUVColorSpaces chromaColorSpace(RendererColorSpace colorSpaceOverride, int frameWidth, int frameHeight)
{
    static const std::map<RendererColorSpace, YUVColorSpaces> overrides = {
        {RendererColorSpace::bt601, YUVColorSpaces::bt601},
        {RendererColorSpace::bt709, YUVColorSpaces::bt709},
        {RendererColorSpace::bt2020, YUVColorSpaces::bt2020},
    };
    if (const auto it = overrides.find(colorSpaceOverride); it != overrides.end()) {
        return it->second;
    }
    YUVColorSpaces result =
        frameWidth > kSdMaxWidth || frameHeight > kSdMaxHeight ? YUVColorSpaces::bt709 : YUVColorSpaces::bt601;
    // Exceeding one dimension is enough: 1920 x 1080 stays bt709, 1920 x 1200 becomes bt2020, and
    // 720 x 576 stays bt601.
    if (frameWidth > kHdMaxWidth || frameHeight > kHdMaxHeight) {
        result = YUVColorSpaces::bt2020;
    }
    return result;
}

} // namespace qrw
