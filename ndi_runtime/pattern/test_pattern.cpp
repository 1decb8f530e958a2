/*
 * Builds a still picture once, then makes each frame by copying it and drawing a white box on top.
 * The constructor works out the layout, encodes one row of colour codes per part and lays those
 * rows into the still buffer in the profile's pixel format. The box position is computed from the
 * frame number rather than remembered, so frames can be rendered in any order. Both stages store
 * encoded pixels through the same span writer, which keeps still and box in one memory layout.
 */
#include "test_pattern.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qrw::ndi {

namespace {

constexpr int evenDown(int v)
{
    return v & ~1;
}

bool isRgb(NDIlib_FourCC_video_type_e fourCC)
{
    return fourCC == NDIlib_FourCC_video_type_BGRA;
}

// Frames the box takes to cross the picture once.
constexpr int kBoxCrossingFrames = 240;

// For 1920 x 1080 the bars end at row 720 and the ramp at 900, leaving a band of 180 rows. The
// margin is then 30, the box 120 square with its top at 930, and the step 8 columns. Bar edges
// start 0, 274, 548.
PatternLayout makeLayout(int w, int h)
{
    PatternLayout layout{};
    layout.barsEnd = evenDown(h * 2 / 3);
    layout.rampEnd = evenDown(h * 5 / 6);
    for (int i = 0; i <= 7; ++i)
        layout.barEdges[i] = evenDown(i * w / 7);
    layout.barEdges[7] = w;
    const int band = h - layout.rampEnd;
    // The floors of 2 matter for small pictures: at height 16 the band has 4 rows, so margin and
    // box would otherwise both round to 0.
    const int margin = std::max(2, evenDown(band / 6));
    layout.boxSize = std::max(2, evenDown(band - 2 * margin));
    layout.boxTop = layout.rampEnd + evenDown((band - layout.boxSize) / 2);
    // Below 480 columns the quotient rounds down to 0, and without the floor the box would stand
    // still.
    layout.boxStep = std::max(2, evenDown(w / kBoxCrossingFrames));
    return layout;
}

} // namespace

std::array<RgbPrime, 7> TestPattern::barColours()
{
    constexpr double l = barLevel;
    return {{{l, l, l}, {l, l, 0}, {0, l, l}, {0, l, 0}, {l, 0, l}, {l, 0, 0}, {0, 0, l}}};
}

TestPattern::TestPattern(const SourceProfile& profile) : m_profile(profile)
{
    const int w = profile.width;
    const int h = profile.height;
    // Even sizes keep chroma pairs and 2 x 2 blocks whole, so the writers can step two columns at
    // a time without running past a row.
    if (w < 16 || h < 16 || (w % 2) != 0 || (h % 2) != 0) {
        throw std::invalid_argument("test pattern needs an even size of at least 16 x 16");
    }
    m_layout = makeLayout(w, h);
    // The qualified name is needed because the member frameBytes() hides the free function, and it
    // only reports the size this line sets.
    m_still.resize(qrw::ndi::frameBytes(profile));

    const bool rgb = isRgb(profile.fourCC);
    // The alpha ramp runs across the whole picture; the box stays opaque.
    auto alphaAt = [&](int x) { return rgb ? fullRange8(static_cast<double>(x) / (w - 1)) : std::uint8_t{255}; };

    std::vector<Codes> bars(w), ramp(w), black(w);
    const auto colours = barColours();
    for (int i = 0; i < 7; ++i) {
        for (int x = m_layout.barEdges[i]; x < m_layout.barEdges[i + 1]; ++x) {
            bars[x] = encode(colours[i], alphaAt(x));
        }
    }
    for (int x = 0; x < w; ++x) {
        // Dividing by w - 1 rather than w lets the last column reach exactly 1.0, full white.
        const double v = static_cast<double>(x) / (w - 1);
        ramp[x] = encode({v, v, v}, alphaAt(x));
        black[x] = encode({0, 0, 0}, alphaAt(x));
    }
    // The row is as wide as the picture because writeSpan indexes it by absolute column; with
    // every entry equal, the box can start anywhere.
    m_boxRow.assign(w, encode({1, 1, 1}, 255));

    // Each part is encoded for its first two rows and then copied down, two
    // rows at a time so 4:2:0 chroma rows come along.
    const int starts[] = {0, m_layout.barsEnd, m_layout.rampEnd, h};
    const std::vector<Codes>* rows[] = {&bars, &ramp, &black};
    for (int part = 0; part < 3; ++part) {
        for (int y = starts[part]; y < starts[part + 1]; ++y) {
            if (y < starts[part] + 2) {
                writeSpan(m_still, y, 0, w, rows[part]->data());
            } else {
                // Going back two rows keeps the parity. Row 2 copies row 0 with its chroma, and
                // row 3 copies row 1, luma only.
                copyRow(m_still, y - 2, y);
            }
        }
    }
}

void TestPattern::copyRow(std::span<std::uint8_t> out, int from, int to) const
{
    const std::size_t w = static_cast<std::size_t>(m_profile.width);
    const std::size_t h = static_cast<std::size_t>(m_profile.height);
    const auto rowBytes = static_cast<std::size_t>(lineStrideBytes(m_profile));
    std::uint8_t* base = out.data();
    std::memcpy(base + to * rowBytes, base + from * rowBytes, rowBytes);
    const bool planar =
        m_profile.fourCC == NDIlib_FourCC_video_type_NV12 || m_profile.fourCC == NDIlib_FourCC_video_type_I420;
    // An odd row shares the chroma row that was already copied with the even row above it.
    if (!planar || to % 2 != 0)
        return;
    const std::size_t cf = static_cast<std::size_t>(from / 2);
    const std::size_t ct = static_cast<std::size_t>(to / 2);
    // An odd height's last row has no chroma row of its own.
    if (ct >= h / 2 || cf >= h / 2)
        return;
    if (m_profile.fourCC == NDIlib_FourCC_video_type_NV12) {
        std::uint8_t* uv = base + w * h;
        std::memcpy(uv + ct * w, uv + cf * w, w);
    } else {
        const std::size_t cw = w / 2;
        std::uint8_t* u = base + w * h;
        std::uint8_t* v = u + cw * (h / 2);
        std::memcpy(u + ct * cw, u + cf * cw, cw);
        std::memcpy(v + ct * cw, v + cf * cw, cw);
    }
}

TestPattern::Codes TestPattern::encode(RgbPrime rgb, std::uint8_t alpha) const
{
    if (isRgb(m_profile.fourCC))
        return {fullRange8(rgb.r), fullRange8(rgb.g), fullRange8(rgb.b), alpha};
    const YCbCr8 c = studioYCbCr8(rgb, m_profile.coefficients);
    return {c.y, c.cb, c.cr, 255};
}

// Writes columns [x0, x1) of row y, reading `row` at the same absolute columns. Both ends must be
// even, since the subsampled formats store two columns per chroma pair.
void TestPattern::writeSpan(std::span<std::uint8_t> out, int y, int x0, int x1, const Codes* row) const
{
    const std::size_t w = static_cast<std::size_t>(m_profile.width);
    const std::size_t h = static_cast<std::size_t>(m_profile.height);
    std::uint8_t* base = out.data();
    switch (m_profile.fourCC) {
    case NDIlib_FourCC_video_type_BGRA: {
        std::uint8_t* p = base + y * w * 4;
        for (int x = x0; x < x1; ++x) {
            p[x * 4 + 0] = row[x][2];
            p[x * 4 + 1] = row[x][1];
            p[x * 4 + 2] = row[x][0];
            p[x * 4 + 3] = row[x][3];
        }
        break;
    }
    case NDIlib_FourCC_video_type_NV12:
    case NDIlib_FourCC_video_type_I420: {
        std::uint8_t* luma = base + y * w;
        for (int x = x0; x < x1; ++x)
            luma[x] = row[x][0];
        // Chroma is taken from the top-left sample of each 2 x 2 block; an
        // odd height's last row has no chroma row of its own.
        const std::size_t cy = static_cast<std::size_t>(y / 2);
        if (y % 2 != 0 || cy >= h / 2)
            break;
        if (m_profile.fourCC == NDIlib_FourCC_video_type_NV12) {
            // A Cb/Cr pair fills two bytes for two columns, so the column number x also serves as
            // the byte offset in the chroma row.
            std::uint8_t* uv = base + w * h + cy * w;
            for (int x = x0; x + 1 < x1; x += 2) {
                uv[x] = row[x][1];
                uv[x + 1] = row[x][2];
            }
        } else {
            std::uint8_t* u = base + w * h + cy * (w / 2);
            std::uint8_t* v = base + w * h + (w / 2) * (h / 2) + cy * (w / 2);
            for (int x = x0; x < x1; x += 2) {
                u[x / 2] = row[x][1];
                v[x / 2] = row[x][2];
            }
        }
        break;
    }
    default: {
        // UYVY: Cb Y0 Cr Y1, chroma co-sited with the even sample.
        std::uint8_t* p = base + y * w * 2;
        // Two pixels share four bytes, so the group for columns 2 and 3 starts at byte 4. The last
        // group reads row[x + 1], which is why x1 must be even.
        for (int x = x0; x < x1; x += 2) {
            p[x * 2 + 0] = row[x][1];
            p[x * 2 + 1] = row[x][0];
            p[x * 2 + 2] = row[x][2];
            p[x * 2 + 3] = row[x + 1][0];
        }
        break;
    }
    }
}

BoxRect TestPattern::boxAt(std::uint64_t frameNumber) const
{
    // Back and forth across the black band.
    const auto travel = static_cast<std::uint64_t>(m_profile.width - m_layout.boxSize);
    // One period is a trip right and back. With width 1920, box 120 and step 8, travel is 1800:
    // frame 225 reaches the right end, and frame 300 gives along = 2400, so left = 3600 - 2400 =
    // 1200.
    const std::uint64_t period = 2 * travel;
    const std::uint64_t along = (frameNumber * static_cast<std::uint64_t>(m_layout.boxStep)) % period;
    const std::uint64_t left = along <= travel ? along : period - along;
    return {evenDown(static_cast<int>(left)), m_layout.boxTop, m_layout.boxSize};
}

void TestPattern::render(std::uint64_t frameNumber, std::span<std::uint8_t> out) const
{
    if (out.size() < m_still.size())
        throw std::invalid_argument("frame buffer too small");
    // Copying the whole still also wipes the box of an earlier frame when a buffer is reused.
    // Bytes beyond the frame size stay untouched.
    std::memcpy(out.data(), m_still.data(), m_still.size());
    const BoxRect box = boxAt(frameNumber);
    for (int y = box.top; y < box.top + box.size; ++y) {
        // The box's top and left are even, so its first row also writes chroma and no chroma
        // sample is shared with the background.
        writeSpan(out, y, box.left, box.left + box.size, m_boxRow.data());
    }
}

} // namespace qrw::ndi
