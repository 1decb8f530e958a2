#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "luma_coefficients.h"
#include "source_profile.h"

namespace qrw::ndi {

// Rows and columns of the pattern's parts, all even so that 4:2:2 and 4:2:0
// chroma never straddles two parts.
struct PatternLayout {
    int barsEnd;                 // rows [0, barsEnd): seven 75 % bars
    int rampEnd;                 // rows [barsEnd, rampEnd): black-to-white ramp; below: black
    std::array<int, 8> barEdges; // bar i spans columns [barEdges[i], barEdges[i + 1])
    int boxSize;                 // the moving box is a square in the black band
    int boxTop;
    int boxStep; // columns the box moves per frame
};

struct BoxRect {
    int left;
    int top;
    int size;
};

// The picture of one generated source: 75 % colour bars, a ramp and a box
// that moves with the frame number. The still part is encoded once at
// construction; render() copies it and redraws only the box, so a 1080p59.94
// source keeps pace on one core. Immutable after construction, so one
// instance serves every thread.
class TestPattern {
public:
    // The seven bars, left to right: white, yellow, cyan, green, magenta, red, blue.
    static constexpr double barLevel = 0.75;
    static std::array<RgbPrime, 7> barColours();

    explicit TestPattern(const SourceProfile& profile);

    const SourceProfile& profile() const { return m_profile; }
    const PatternLayout& layout() const { return m_layout; }
    std::size_t frameBytes() const { return m_still.size(); }

    BoxRect boxAt(std::uint64_t frameNumber) const;

    // Writes frame `frameNumber` into `out`, which holds at least frameBytes().
    void render(std::uint64_t frameNumber, std::span<std::uint8_t> out) const;

private:
    // Codes of one pixel: Y', Cb, Cr (alpha unused) or R', G', B', A.
    using Codes = std::array<std::uint8_t, 4>;

    Codes encode(RgbPrime rgb, std::uint8_t alpha) const;
    void writeSpan(std::span<std::uint8_t> out, int y, int x0, int x1, const Codes* row) const;
    void copyRow(std::span<std::uint8_t> out, int from, int to) const;

    SourceProfile m_profile;
    PatternLayout m_layout;
    std::vector<std::uint8_t> m_still;
    std::vector<Codes> m_boxRow;
};

} // namespace qrw::ndi
