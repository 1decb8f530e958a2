/*
 * Turns a width and height into positions for the scope grid: the aspect ratio picks a narrow or
 * wide plan, and the plan lists its rows from the total width alone, with no state kept.
 */
#include "main_screen_layout.h"

namespace qrw {

bool isNarrowLayout(double width, double height)
{
    // NaN compares false, so it falls to wide with no special case.
    return width / height < kNarrowAspectThreshold;
}

ScopeGridPlan planScopeGrid(double width, double height)
{
    ScopeGridPlan plan;
    plan.narrow = isNarrowLayout(width, height);
    plan.columns = plan.narrow ? kNarrowGridColumns : kWideGridColumns;
    plan.cellWidth = width / plan.columns;
    const double cell = plan.cellWidth;
    if (plan.narrow) {
        plan.upperRow = {{GridCell::pictureAndPanels, 0.0, width}};
        // At a width of 600 a cell is 300: the square scope starts at 300 and is 150 wide, so the
        // row's last 150 stay empty.
        plan.lowerRows = {
            {{GridCell::waveformSlot0, 0.0, cell}, {GridCell::waveformSlot1, cell, cell}},
            {{GridCell::waveformSlot2, 0.0, cell}, {GridCell::squareScope, cell, cell / 2.0}},
        };
    } else {
        // At a width of 1200 the picture takes 800 and the square scope 400, so its left edge
        // matches waveform slot 2 at 2 * 400.
        constexpr double flexTotal = kPictureAndPanelsFlex + kSquareScopeFlex;
        const double pictureWidth = width * kPictureAndPanelsFlex / flexTotal;
        plan.upperRow = {{GridCell::pictureAndPanels, 0.0, pictureWidth},
                         {GridCell::squareScope, pictureWidth, width * kSquareScopeFlex / flexTotal}};
        plan.lowerRows = {
            {{GridCell::waveformSlot0, 0.0, cell},
             {GridCell::waveformSlot1, cell, cell},
             {GridCell::waveformSlot2, 2 * cell, cell}},
        };
    }
    return plan;
}

} // namespace qrw
