/*
 * Lays out and paints one line of text after a check mark, and reports a left click inside the row
 * to a callback. The constructor fixes the runs and the mark's colour, so a change of selection
 * needs a new row. The geometry is chained: markRect sets the mark's column, textRect takes what
 * is left beside it, and shownRuns shortens the text to that width at each paint. sizeHint asks
 * for room for the whole text, minimumSizeHint for the score and two ellipses.
 */
#include "gpu_device_row.h"

#include "icons.h"
#include "number_text.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qrw {

namespace {

constexpr int kNamePixelSize = 18;
constexpr int kScorePixelSize = 14;
constexpr int kDimmedTextAlpha = 175;
constexpr int kScoreAlpha = 100;
constexpr int kUnmarkedAlpha = 20;
constexpr int kScoreDecimals = 2;
constexpr QMargins kPadding{12, 8, 12, 8};
constexpr int kMarkGap = 8;
// The runs: name, vendor, score.
constexpr std::size_t kName = 0;
constexpr std::size_t kVendor = 1;
constexpr std::size_t kScore = 2;

int widthOf(const StyledRun& run)
{
    return QFontMetrics(run.style.font()).horizontalAdvance(run.text);
}

// The glyph's own family must be used for measuring as well as painting, or the mark's column
// would not fit the mark.
QFont markFont()
{
    QFont font(icons::check.family.toString());
    font.setPixelSize(GpuDeviceRow::markPixelSize);
    return font;
}

} // namespace

// The runs must keep this order, because shownRuns and minimumSizeHint pick them by the indices
// above.
StyledText gpuDeviceRowRuns(const GpuDevice& device, bool selected)
{
    const QColor text = selected ? QColor(Qt::white) : QColor(255, 255, 255, kDimmedTextAlpha);
    const TextStyle nameStyle = textBody().withSize(kNamePixelSize).withColor(text);
    return {
        {QString::fromStdString(device.properties.deviceName), nameStyle.withWeight(QFont::Bold)},
        {QStringLiteral("  -  [") + QString::fromStdString(device.properties.deviceVendor) + QStringLiteral("]"),
         nameStyle},
        {QStringLiteral(" - [Score: ") + QString::fromStdString(fixedText(device.score.total, kScoreDecimals))
             + QStringLiteral("]"),
         textBody().withSize(kScorePixelSize).withColor(QColor(255, 255, 255, kScoreAlpha))},
    };
}

GpuDeviceRow::GpuDeviceRow(const GpuDevice& device, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      m_runs(gpuDeviceRowRuns(device, selected)),
      m_markColor(selected ? QColor(Qt::white) : QColor(255, 255, 255, kUnmarkedAlpha)),
      m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // The row takes the width its layout gives it and keeps the height from sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The tallest of the mark and the runs, so that neither is clipped in the fixed height.
int GpuDeviceRow::lineHeight() const
{
    int height = QFontMetrics(markFont()).height();
    for (const StyledRun& run : m_runs) {
        height = std::max(height, QFontMetrics(run.style.font()).height());
    }
    return height;
}

QRect GpuDeviceRow::markRect() const
{
    const QRect inner = rect().marginsRemoved(kPadding);
    return QRect(inner.left(), inner.top(), QFontMetrics(markFont()).horizontalAdvance(icons::check.text()),
                 inner.height());
}

// With a mark 25 px wide in a row of 300 px, the text starts at 12 + 25 + 8 = 45 and is 300 - 24 -
// 33 = 243 px wide.
QRect GpuDeviceRow::textRect() const
{
    return rect().marginsRemoved(kPadding).adjusted(markRect().width() + kMarkGap, 0, 0, 0);
}

StyledText GpuDeviceRow::shownRuns() const
{
    StyledText shown = m_runs;
    // Below zero, this is how many pixels the text is too wide. Runs of 150, 60 and 40 px in a box
    // of 200 leave -50, so the name may keep at most 100 px and the vendor stays whole.
    int spare = textRect().width();
    for (const StyledRun& run : shown) {
        spare -= widthOf(run);
    }
    // Cut the name first, then the vendor; never the score.
    for (const std::size_t cut : {kName, kVendor}) {
        if (spare >= 0) {
            break;
        }
        StyledRun& run = shown[cut];
        const int width = widthOf(run);
        run.text = QFontMetrics(run.style.font()).elidedText(run.text, Qt::ElideRight, std::max(0, width + spare));
        // Counts what the cut really freed, since the elided text can be narrower than its limit.
        spare += width - widthOf(run);
    }
    return shown;
}

QSize GpuDeviceRow::sizeHint() const
{
    int width =
        kPadding.left() + QFontMetrics(markFont()).horizontalAdvance(icons::check.text()) + kMarkGap + kPadding.right();
    for (const StyledRun& run : m_runs) {
        width += widthOf(run);
    }
    return QSize(width, kPadding.top() + lineHeight() + kPadding.bottom());
}

QSize GpuDeviceRow::minimumSizeHint() const
{
    // The score and an ellipsis for each of the others.
    const QSize full = sizeHint();
    // The width saved when name and vendor shrink to an ellipsis. If they are narrower than that
    // already, it is negative, and the max keeps the minimum from exceeding the hint.
    const int cut = widthOf(m_runs[kName]) + widthOf(m_runs[kVendor])
                    - QFontMetrics(m_runs[kName].style.font()).horizontalAdvance(QChar(0x2026))
                    - QFontMetrics(m_runs[kVendor].style.font()).horizontalAdvance(QChar(0x2026));
    return QSize(full.width() - std::max(0, cut), full.height());
}

void GpuDeviceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(markFont());
    painter.setPen(m_markColor);
    painter.drawText(markRect(), Qt::AlignCenter, icons::check.text());

    // One baseline for the runs of both sizes, the line centred in the row.
    const QRect box = textRect();
    // Measured over all the full runs, so the baseline does not move when text is shortened. A box
    // 30 px high with ascent 18 and descent 5 puts it (30 - 23) / 2 + 18 = 21 px below the top.
    int ascent = 0;
    int descent = 0;
    for (const StyledRun& run : m_runs) {
        const QFontMetrics metrics(run.style.font());
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    const int baseline = box.top() + (box.height() - ascent - descent) / 2 + ascent;
    int x = box.left();
    for (const StyledRun& run : shownRuns()) {
        painter.setFont(run.style.font());
        painter.setPen(run.style.color);
        painter.drawText(QPoint(x, baseline), run.text);
        // Steps by the width as drawn, so the later runs close up to a shortened name.
        x += widthOf(run);
    }
}

void GpuDeviceRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release, so a press dragged off the row and let go outside chooses nothing. The
    // callback must be set, since calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_onTap();
    }
}

} // namespace qrw
