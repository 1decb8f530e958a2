/*
 * Lays out a title row above a content area and paints the panel behind both. The content area
 * starts empty; setContent() fills it afterwards and the content then takes the height the title
 * row leaves. The close button knows nothing of the frame: it runs the callback it was given, and
 * closing is up to whoever supplied that.
 */
#include "dialog_frame.h"

#include "app_style.h"
#include "icon_button.h"
#include "panel_decoration.h"
#include "plain_text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qrw {

QLabel* iconLabel(const IconGlyph& glyph, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(glyph.text(), parent);
    QFont font(glyph.family.toString());
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // The theme's style sheet names the text family for every widget; the glyph's family wins here.
    label->setStyleSheet(
        QStringLiteral("QLabel { font-family: \"%1\"; font-size: %2px; color: white; background: transparent; }")
            .arg(glyph.family.toString())
            .arg(pixelSize));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

IconButton* dialogCloseButton(std::function<void()> close, QWidget* parent)
{
    auto* button = new IconButton(icons::close, parent);
    button->setIconColor(colorDisabledIcon);
    button->setAccessibleName(QStringLiteral("Close"));
    // The button is also the connection's context, so the callback is kept as long as the button
    // lives. An empty callback leaves the button without effect.
    QObject::connect(button, &QAbstractButton::clicked, button, [close = std::move(close)] {
        if (close) {
            close();
        }
    });
    return button;
}

DialogFrame::DialogFrame(const IconGlyph& icon, const QString& title, std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_title(plainTextLabel(title, textHeading(), this)),
      m_close(dialogCloseButton(std::move(close), this))
{
    // Lets what lies behind the dialog show through outside the panel's rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    // No bottom margin, because the content's own padding already makes the gap below the title.
    titleRow->setContentsMargins(titlePadding, titlePadding, titlePadding, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(iconLabel(icon, titleIconSize, this));
    // The title is centred in the room between icon and close button, not across the whole panel.
    titleRow->addStretch(1);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    m_content->setSpacing(0);
    column->addLayout(m_content, 1);
}

void DialogFrame::setContent(QWidget* content)
{
    // Each call appends to the column and leaves earlier content in place, so call it once per
    // frame.
    content->setParent(this);
    m_content->addWidget(content, 1);
}

QString DialogFrame::title() const
{
    return m_title->text();
}

void DialogFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    panelDecoration().paint(painter, QRectF(rect()));
}

} // namespace qrw
