/*
 * Builds and paints one floating message: wrapped text, an optional action button and a close icon
 * on a rounded background. Everything is set in the constructor, which also fixes the bar's size,
 * so a different message needs a new bar. Clicks are passed to the two callbacks, and the bar
 * neither hides nor deletes itself.
 */
#include "message_bar.h"

#include "app_style.h"
#include "icon_button.h"
#include "icons.h"
#include "wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace qrw {

namespace {
constexpr int textPadding = 16;
constexpr int verticalPadding = 6;
constexpr int kCloseSize = 36;
constexpr int kCloseIconSize = 20;
} // namespace

MessageBar::MessageBar(const MessageBarContent& content, std::function<void()> onAction, std::function<void()> onClose,
                       QWidget* parent)
    : QWidget(parent), m_background(content.background), m_radius(content.radius), m_text(new WrappingLabel(this))
{
    // Leaves the widget's own background unpainted, so the host shows through at the corners
    // outside the rounded rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(content.width);
    auto* row = new QHBoxLayout(this);
    // The left margin is wider because text starts there; at a width of 400 the contents get 400 -
    // 16 - 6 = 378 pixels.
    row->setContentsMargins(textPadding, verticalPadding, verticalPadding, verticalPadding);
    row->setSpacing(4);

    // Error texts come from anywhere: never markup. Broken anywhere, so the
    // end of a long token shows.
    m_text->setTextFormat(Qt::PlainText);
    // In the style sheet: the theme's sheet would override a font set on the view.
    m_text->setStyleSheet(QStringLiteral("QLabel { background: transparent; %1 }").arg(textBody().css()));
    m_text->setText(content.text);
    row->addWidget(m_text, 1);

    // With an empty label no button is made, actionButton() returns null and onAction is never
    // called from here.
    if (!content.actionLabel.isEmpty()) {
        auto* action = new QPushButton(content.actionLabel, this);
        action->setFlat(true);
        action->setCursor(Qt::PointingHandCursor);
        action->setFocusPolicy(Qt::TabFocus);
        action->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none;"
                                             " padding: 6px 8px; %1 }"
                                             "QPushButton:hover { background: rgba(255, 255, 255, 40); }")
                                  .arg(textBody().withWeight(QFont::DemiBold).css()));
        connect(action, &QPushButton::clicked, this, [onAction = std::move(onAction)] {
            // Calling an empty std::function throws, so both callbacks are tested first.
            if (onAction) {
                onAction();
            }
        });
        m_action = action;
        row->addWidget(action);
    }

    auto* close = new IconButton(icons::close, this);
    IconButtonStyle style = iconButtonStyle();
    style.size = kCloseSize;
    close->setButtonStyle(style);
    close->setIconPixelSize(kCloseIconSize);
    close->setIconColor(Qt::white);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });
    m_close = close;
    row->addWidget(close);
    // Polishing applies the style sheet's font now; the height below would otherwise be measured
    // with another font.
    m_text->ensurePolished();
    // Wrapped text needs more height at a given width, so the layout is asked for the height at
    // the bar's fixed width. It answers -1 when no item depends on width, and the size hint is
    // used then.
    setFixedHeight(row->heightForWidth(content.width) > 0 ? row->heightForWidth(content.width) : sizeHint().height());
}

QString MessageBar::text() const
{
    return m_text->text();
}

void MessageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace qrw
