#pragma once

#include <vector>

// Where the main screen puts its parts for a given space: the wide or
// narrow choice and the cells of the scope grid. Pure, so the rule can be
// checked without widgets.
namespace qrw {

// Below this width-to-height ratio the window is narrow.
inline constexpr double kNarrowAspectThreshold = 1.3;
inline constexpr int kWideGridColumns = 3;
inline constexpr int kNarrowGridColumns = 2;
// The side panels never leave the picture column narrower than this: a
// panel that would narrows to the width left.
inline constexpr int kMinimumPictureColumnWidth = 320;
// Flex of the two parts of the wide upper row.
inline constexpr int kPictureAndPanelsFlex = 2;
inline constexpr int kSquareScopeFlex = 1;

// True only for a ratio below the threshold: a ratio that is not a number
// (0 / 0) and an infinite one (a height of 0) are wide.
bool isNarrowLayout(double width, double height);

enum class GridCell { pictureAndPanels, squareScope, waveformSlot0, waveformSlot1, waveformSlot2 };

// One cell of a grid row: its left edge and width in the grid's pixels.
struct GridSpan {
    GridCell cell;
    double x;
    double width;

    bool operator==(const GridSpan&) const = default;
};

struct ScopeGridPlan {
    bool narrow = false;
    int columns = kWideGridColumns;
    double cellWidth = 0.0;
    // Fills the height that the lower rows leave.
    std::vector<GridSpan> upperRow;
    // Each as high as its tallest cell.
    std::vector<std::vector<GridSpan>> lowerRows;
};

// The grid for a space of width x height below the title bar.
ScopeGridPlan planScopeGrid(double width, double height);

} // namespace qrw
