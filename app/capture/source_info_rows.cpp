/*
 * Builds the rows of the source information table and turns their values into text. sourceInfoRows
 * stores typed values, and sourceInfoValueText formats them later, which is when a fraction is
 * reduced and a size loses its decimals. The pixel encoding is the exception: it is turned into
 * text while the row is built, because its meaning depends on the kind of source.
 */
#include "source_info_rows.h"

#include "bmd_pixel_format.h"
#include "camera_video_format.h"
#include "number_text.h"

#include <cmath>
#include <numeric>

namespace qrw {

namespace {

std::int64_t truncated(double value)
{
    // A frame size is never near the limits; NaN and infinities read as 0.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) {
        // The bound lies just under the largest 64-bit value, about 9.22e18; converting a double
        // beyond that range is undefined in C++.
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

// Bytes from 0x80 up need two UTF-8 bytes, the top two bits in the first and the low six in the
// second: 0xE9 becomes 0xC3 0xA9.
void appendLatin1(std::string& text, unsigned char byte)
{
    if (byte < 0x80) {
        text += static_cast<char>(byte);
    } else {
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

} // namespace

std::pair<std::int64_t, std::int64_t> reduceFraction(std::int64_t numerator, std::int64_t denominator)
{
    // Also keeps the divisor below from being 0, which std::gcd returns when both numbers are 0.
    if (numerator == 0 || denominator == 0) {
        return {0, 0};
    }
    if (numerator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // For 1920 and 1080 the divisor is 120, giving 16 and 9. std::gcd ignores signs, so -4 and 6,
    // flipped to 4 and -6, become 2 and -3.
    const std::int64_t divisor = std::gcd(numerator, denominator);
    return {numerator / divisor, denominator / divisor};
}

std::string formatFourCC(std::int64_t code)
{
    // Unsigned, so the shifts bring in zeros for a negative code; bits above the lowest 32 are
    // ignored.
    const auto bits = static_cast<std::uint64_t>(code);
    std::string text;
    for (int shift : {0, 8, 16, 24}) {
        appendLatin1(text, static_cast<unsigned char>((bits >> shift) & 0xFF));
    }
    return text;
}

std::string sourceInfoValueText(const SourceInfoValue& value)
{
    // One overload per alternative of SourceInfoValue; a new struct added to the variant needs its
    // own here, or std::visit does not compile.
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(double real) const { return fixedText(real, 4); }
        std::string operator()(const SourceInfoFraction& f) const
        {
            const auto [n, d] = reduceFraction(f.numerator, f.denominator);
            return std::to_string(n) + ":" + std::to_string(d);
        }
        std::string operator()(const SourceInfoSize& s) const
        {
            return "w: " + std::to_string(truncated(s.width)) + " h: " + std::to_string(truncated(s.height));
        }
    };
    return std::visit(Visitor{}, value);
}

std::vector<SourceInfoRow> sourceInfoRows(const std::optional<CaptureSource>& source, const SourceStats& stats)
{
    if (!source) {
        return {};
    }
    std::vector<SourceInfoRow> rows;
    rows.push_back({"Source Type", captureSourceKindText(source)});
    rows.push_back({"Source Name", captureSourceName(*source)});
    // Null for the other kinds of source; it decides here about the address rows and further down
    // how the pixel code is read.
    const auto* ndi = std::get_if<NdiSource>(&*source);
    if (ndi != nullptr) {
        rows.push_back({"Source IP:Port", ndi->ipPort()});
        rows.push_back({"URL Address", ndi->url()});
    }
    rows.push_back({"Resolution", SourceInfoSize{stats.width, stats.height}});
    rows.push_back({"Framerate", stats.frameRate});
    rows.push_back({"Aspect Ratio", stats.aspectRatio ? SourceInfoValue(*stats.aspectRatio) : SourceInfoValue()});
    // Holds the unreduced frame size: 1920 by 1080 is stored as such and reads 16:9 only as text.
    // A size of 0 reads 0:0.
    rows.push_back({"Fractional Aspect Ratio", SourceInfoFraction{truncated(stats.width), truncated(stats.height)}});
    if (stats.fourCC) {
        if (ndi != nullptr) {
            rows.push_back({"FourCC", formatFourCC(*stats.fourCC)});
        } else if (std::holds_alternative<DeckLinkSource>(*source)) {
            rows.push_back({"Pixel Format", bmdPixelFormatDisplayName(bmdPixelFormatFromValue(*stats.fourCC))});
        } else {
            // Reached by every source that is neither NDI nor DeckLink, so a new kind with its own
            // pixel codes needs a branch before this one.
            rows.push_back({"Pixel Format", cameraVideoFormatDisplayName(cameraVideoFormatFromValue(*stats.fourCC))});
        }
    }
    return rows;
}

} // namespace qrw
