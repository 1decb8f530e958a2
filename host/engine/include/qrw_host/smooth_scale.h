#pragma once

#include "qrw_host/host_export.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <utility>
#include <vector>

namespace qrw::host {

// The raster painter's smooth drawing of a premultiplied 32-bit image
// reduced by a factor between 1 and 2 across, made in one pass of our own
// instead of the painter's: the painter samples through generic spans that
// it splits over its thread pool, and repeats that on every repaint. The
// sampling is the painter's own: 16.16 fixed-point positions from each device
// pixel's centre, rows blended first with 8-bit weights, then columns, edge
// pixels repeated, every step truncated; a row's positions are worked out
// afresh every 2048 pixels, as the painter fetches a row in such pieces.
//
// Reduced further, by more than 2 across, the painter samples each device
// pixel from its four nearest image pixels with 4-bit weights rounded, in
// runs of columns its vector code takes whole; the columns before and after
// those runs get 8-bit weights. The run length depends on how Qt was built
// and the processor, so it is found once by drawing a probe with the
// painter, and these scales stay the painter's if no run length matches.

// The device pixels an aliased fill of `device` covers: those whose centres
// lie inside it.
QRW_HOST_EXPORT QRect coveredPixels(const QRectF& device);

// Whether `image` drawn into `device` (device pixels) is a reduction this
// path makes: RGB32 or ARGB32 premultiplied, at least one device pixel, and
// between 1 and 2 image pixels per device pixel across, with no edge on a
// row or column of pixel centres (where the painter's rounding decides).
// Reductions by more than 2 also need the probe to have matched.
QRW_HOST_EXPORT bool smoothScaleApplies(const QImage& image, const QRectF& device);
// The same for a frame of that size in either format.
QRW_HOST_EXPORT bool smoothScaleApplies(QSize frame, const QRectF& device);

// One such reduction, a row at a time, so that a copy can reduce the rows of
// a frame while they are still in the cache. Output row r blends source rows
// topRow(r) and bottomRow(r), which never decrease with r.
class QRW_HOST_EXPORT SmoothReducer {
public:
    // `coarseRun`: how many 4-bit columns the painter takes at once, or -1
    // for the number the probe found.
    SmoothReducer(QSize frame, const QRectF& device, const QRect& covered, int coarseRun = -1);

    int rows() const { return static_cast<int>(m_rows.size()); }
    int topRow(int row) const { return m_rows[static_cast<std::size_t>(row)].top; }
    int bottomRow(int row) const { return m_rows[static_cast<std::size_t>(row)].bottom; }
    // Writes output row `row` from its two source rows (frame width pixels each).
    void reduceRow(int row, const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t* out);

private:
    struct Row {
        int top;
        int bottom;
        int weight;
        int coarseWeight;
    };
    // A column of a reduction by more than 2: its two image columns and
    // weight, 4-bit or 8-bit.
    struct Column {
        int left;
        int right;
        std::uint16_t weight;
        bool coarse;
    };
    void planSampledColumns(int fx, int step, int columns, int coarseRun);
    void reduceRowSampled(const Row& weights, const std::uint32_t* top, const std::uint32_t* bottom,
                          std::uint32_t* out) const;

    int m_width;
    int m_columns;
    bool m_sampled = false;
    std::vector<Column> m_sampledColumns;
    // The runs of 4-bit columns [first, second), with each column's left
    // image column and its weights as 16-bit lanes (16 - w four times, then
    // w four times).
    std::vector<std::pair<int, int>> m_coarseRuns;
    std::vector<int> m_coarseLeft;
    std::vector<std::uint16_t> m_coarseWeights;
    std::vector<int> m_left;
    std::vector<std::uint16_t> m_weights;
    std::vector<Row> m_rows;
    std::vector<std::uint16_t> m_mix;
};

// Writes into `into` the pixels `covered` (device pixels) of `image` drawn
// smoothly into `device`, in the image's format; `covered` lies inside
// coveredPixels(device). `into` keeps its storage when it has that size and
// format already.
QRW_HOST_EXPORT void smoothScale(const QImage& image, const QRectF& device, const QRect& covered, QImage& into);

} // namespace qrw::host
