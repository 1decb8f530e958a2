/*
 * Shows the square scope of the stored kind under a header that picks it. A pick is written to the
 * settings and sent on; the header and the panel each watch the settings and change their own
 * widgets from there, so neither calls the other. The header shrinks itself to its cell's width
 * through fitTo and setScale, while the panel's body reports a scale and an area that place hands
 * to the current view.
 */
#include "square_scope_panel.h"

#include "app_settings_notifier.h"
#include "capture_sources.h"
#include "chromaticity_view.h"
#include "diamond_view.h"
#include "header_dropdown_fields.h"
#include "ndi_service.h"
#include "scaled_canvas.h"
#include "scope_frame.h"
#include "scope_header_style.h"
#include "vectorscope_options_button.h"
#include "vectorscope_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace qrw {

namespace {

// Smaller than this the header's text cannot be read anyway.
constexpr double minimumHeaderScale = 0.25;
// Rounded sizes grow a little slower than the scale; a few steps close the gap.
constexpr int kFitSteps = 4;

// The vectorscope is also the result for a value that matches no case. The parent owns the new
// view.
SquareScopeCanvas* viewOf(SquareScopeTypes kind, QWidget* parent)
{
    switch (kind) {
    case SquareScopeTypes::chroma:
        return new ChromaticityView(parent);
    case SquareScopeTypes::diamond:
        return new DiamondView(parent);
    case SquareScopeTypes::vector:
        break;
    }
    return new VectorscopeView(parent);
}

} // namespace

SquareScopeSender defaultSquareScopeSender()
{
    return [](SquareScopeTypes kind) { broadcastSquareScopeType(NdiService::instance(), kind); };
}

SquareScopeHeader::SquareScopeHeader(SquareScopeSender send, QWidget* parent)
    : QWidget(parent), m_send(send ? std::move(send) : defaultSquareScopeSender())
{
    // An empty sender was replaced by the default one above, so pick can call m_send without a
    // test.
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    const SquareScopeTypes kind = settings.state().squareScopeType;
    setFixedHeight(height);
    // Its cell's width decides, never its content's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // This stretch and m_right carry the same factor of 1, which keeps the dropdown in the middle
    // whether or not m_right holds a button.
    row->addStretch(1);
    m_dropdown = new OptionDropdown<SquareScopeTypes>(
        headerDropdownFields(
            kind, [this](const SquareScopeTypes& picked) { pick(picked); }, squareScopeTypeDisplayName),
        this);
    row->addWidget(m_dropdown);
    m_right = new QWidget(this);
    auto* rightRow = new QHBoxLayout(m_right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch(1);
    row->addWidget(m_right, 1);
    // Taken before the first restyling, since every later one starts from this sheet and not from
    // an already scaled one.
    m_baseSheet = m_dropdown->combo().styleSheet();
    styleHeaderDropdown(m_dropdown->combo(), m_baseSheet, itemTextSize, m_scale);
    showKind(kind);
    m_watch = settings.watch([this](const AppSettings& next) { showKind(next.squareScopeType); });
}

void SquareScopeHeader::pick(std::optional<SquareScopeTypes> kind)
{
    const SquareScopeTypes value = kind.value_or(SquareScopeTypes::vector);
    AppSettingsNotifier::instance().setSquareScopeType(value);
    m_send(value);
}

void SquareScopeHeader::showKind(SquareScopeTypes kind)
{
    // Runs on every settings change, so the dropdown is touched only when the kind differs. The
    // new fields take over the old onChanged, and the base sheet is read again before the current
    // scale is applied to it.
    if (m_dropdown->fields().value != kind) {
        m_dropdown->setFields(headerDropdownFields(kind, m_dropdown->fields().onChanged, squareScopeTypeDisplayName));
        m_baseSheet = m_dropdown->combo().styleSheet();
        styleHeaderDropdown(m_dropdown->combo(), m_baseSheet, itemTextSize, m_scale);
    }
    const bool vector = kind == SquareScopeTypes::vector;
    if (vector && m_options == nullptr) {
        m_options = new VectorscopeOptionsButton(m_right);
        // A new button starts without the header's scale, and setScale returns early while the
        // scale stays the same, so it is passed on here.
        m_options->setScale(m_scale);
        m_right->layout()->addWidget(m_options);
    } else if (!vector && m_options != nullptr) {
        delete m_options;
        m_options = nullptr;
    }
}

void SquareScopeHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTo(width());
}

// Starts from full size and shrinks by the ratio of the given to the needed width until the
// content fits, the minimum is reached or the steps run out. With 150 given and 200 needed the
// first step sets 0.75; if rounding still leaves too much, the next step multiplies that by a
// ratio just below 1.
void SquareScopeHeader::fitTo(int width)
{
    if (width == m_fittedWidth || width <= 0) {
        return;
    }
    // Stored before scaling: setScale changes the fixed height, and a resize that follows from it
    // with the same width ends at the check above.
    m_fittedWidth = width;
    setScale(1.0);
    for (int step = 0; step < kFitSteps && neededWidth() > width && m_scale > minimumHeaderScale; ++step) {
        setScale(std::max(minimumHeaderScale, m_scale * width / neededWidth()));
    }
}

int SquareScopeHeader::neededWidth() const
{
    // The button's room on both sides, whatever the kind, so the scale does not jump with it.
    return m_dropdown->sizeHint().width() + 2 * scaledHeaderSize(VectorscopeOptionsButton::buttonSize, m_scale);
}

void SquareScopeHeader::setScale(double scale)
{
    if (scale == m_scale) {
        return;
    }
    // Compared before m_scale is overwritten, as it needs the old scale as well as the new one.
    const bool restyle = headerDropdownLookDiffers(itemTextSize, m_scale, scale);
    m_scale = scale;
    setFixedHeight(scaledHeaderSize(height, scale));
    if (restyle) {
        styleHeaderDropdown(m_dropdown->combo(), m_baseSheet, itemTextSize, scale);
    }
    if (m_options != nullptr) {
        m_options->setScale(scale);
    }
}

SquareScopePanel::SquareScopePanel(QWidget* parent, SquareScopeSender send) : QWidget(parent)
{
    setObjectName(QStringLiteral("squareScope"));
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_header = new SquareScopeHeader(std::move(send), column);
    // The body can report a place before a view exists; place ignores such a call, and showKind
    // below places the view itself.
    m_body = new ScaledCanvas(
        QSize(SquareScopeCanvas::logicalSize, SquareScopeCanvas::logicalSize),
        [this](double scale, const QRect& area) { place(scale, area); }, column);
    columnLayout->addWidget(m_header);
    columnLayout->addWidget(m_body, 1);
    auto* frame = new ScopeFrame(column, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    showKind(AppSettingsNotifier::instance().state().squareScopeType);
    m_watch = AppSettingsNotifier::instance().watch([this](const AppSettings& next) {
        // Other settings come through this watch too; without the test each of them would destroy
        // and remake the view.
        if (next.squareScopeType != m_kind) {
            showKind(next.squareScopeType);
        }
    });
}

void SquareScopePanel::showKind(SquareScopeTypes kind)
{
    m_kind = kind;
    delete m_view;
    m_view = viewOf(kind, m_body);
    // The new view starts at scale 1 in the corner, so it takes the body's present scale and area
    // at once.
    place(m_body->scaleFactor(), m_body->contentArea());
    // Qt keeps a child hidden when it is added to a parent that is already visible, so it has to
    // be shown explicitly.
    m_view->show();
}

void SquareScopePanel::place(double scale, const QRect& area)
{
    if (m_view == nullptr) {
        return;
    }
    m_view->setScale(scale);
    m_view->move(area.topLeft());
}

} // namespace qrw
