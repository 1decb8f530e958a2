#pragma once

#include "gpu_device.h"
#include "styled_text.h"

#include <QWidget>

#include <functional>

namespace qrw {

// The text after a GPU row's check mark as runs: the device name in bold at
// 18 px, then "  -  [vendor]" at 18 px, both white in the selected row and
// white at alpha 175 in the others; then " - [Score: total]" at 14 px, white
// at alpha 100, the total with two decimals.
StyledText gpuDeviceRowRuns(const GpuDevice& device, bool selected);

// One row of the GPU dialog: the check mark, white in the selected row and
// nearly invisible in the others, and the runs on one line as plain text, so
// a device name shows exactly as the driver gives it. When the row is too
// narrow the name is elided first, then the vendor; the score always shows
// whole. A press on the row chooses its device. UI thread.
class GpuDeviceRow : public QWidget {
public:
    static constexpr int markPixelSize = 25;

    GpuDeviceRow(const GpuDevice& device, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    QColor markColor() const { return m_markColor; }
    const StyledText& runs() const { return m_runs; }
    // The runs as drawn at the row's present width.
    StyledText shownRuns() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect markRect() const;
    QRect textRect() const;
    int lineHeight() const;

    StyledText m_runs;
    QColor m_markColor;
    std::function<void()> m_onTap;
};

} // namespace qrw
