#include "option_dropdown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

constexpr int kDropdownPadding = 8;
// Left and right of a centred entry's row.
constexpr int kEntryPadding = 8;

// Rounded up: a text as wide as its rounded advance can be a fraction wider.
int textWidth(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The text whole where it fits, else cut with an ellipsis where the look
// puts it. Asked of the fractional advance, as the toolkit's own cut is:
// the whole-pixel advance is rounded and cut texts that fit.
QString fittedText(const QFont& font, const QString& text, Qt::TextElideMode elide, int width)
{
    if (textWidth(font, text) <= width) {
        return text;
    }
    return QFontMetrics(font).elidedText(text, elide, width);
}

// A centred entry's row in the box and the text it draws there.
struct CentredEntry {
    CentredEntryRow row;
    QString text;
};

CentredEntry centredEntry(const QRect& box, QSize iconSize, const QString& text, const QFont& font,
                          Qt::TextElideMode elide)
{
    const CentredEntryRow row = centredEntryRow(box, iconSize, textWidth(font, text));
    return {row, fittedText(font, text, elide, row.text.width())};
}

void drawCentredEntry(QPainter& painter, const QRect& box, const QIcon& icon, QSize iconSize, const QString& text,
                      const QFont& font, const QColor& color, Qt::TextElideMode elide)
{
    const CentredEntry entry = centredEntry(box, iconSize, text, font, elide);
    icon.paint(&painter, entry.row.icon);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(entry.row.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     entry.text);
    painter.restore();
}

// Wide enough for any text field a style gives a dropdown.
constexpr int kProbeWidth = 1000;

// The list's entries in the dropdown's look: aligned, and cut to the entry box.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(const DropdownBox& box, QObject* parent) : QStyledItemDelegate(parent), m_box(box) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const DropdownItemLook& look = m_box.look();
        option->displayAlignment = (look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        option->textElideMode = look.elide;
        if (look.boxWidth > 0 && (!look.centred || option->icon.isNull())) {
            // The style sheet's font draws the list, not the view's.
            option->text = fittedText(look.style.font(), option->text, look.elide, look.boxWidth);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        if (!m_box.look().centred || item.icon.isNull()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The row of icon, gap and name centred as one, not the name alone.
        const QString text = item.text;
        const QIcon icon = item.icon;
        QStyleOptionViewItem background(item);
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        const QWidget* view = option.widget;
        QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        drawCentredEntry(
            *painter, item.rect.adjusted(kEntryPadding, 0, -kEntryPadding, 0), icon, item.decorationSize, text,
            m_box.look().style.font(),
            item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text),
            m_box.look().elide);
    }

private:
    const DropdownBox& m_box;
};

} // namespace

CentredEntryRow centredEntryRow(const QRect& box, QSize icon, int textWidth)
{
    const int rowWidth = icon.width() + kEntryIconGap + textWidth;
    const int left = box.left() + std::max(0, (box.width() - rowWidth) / 2);
    const QRect iconRect(left, box.top() + (box.height() - icon.height()) / 2, icon.width(), icon.height());
    const int textLeft = iconRect.right() + 1 + kEntryIconGap;
    const int textRight = std::min(box.right(), textLeft + textWidth - 1);
    return {iconRect, QRect(QPoint(textLeft, box.top()), QPoint(textRight, box.bottom()))};
}

DropdownBox::DropdownBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] { refreshToolTips(); });
}

void DropdownBox::setLook(const DropdownItemLook& look)
{
    m_look = look;
    // Once set it follows the look; the toolkit's stays while the look is the default.
    if (drawsEntries() && dynamic_cast<EntryDelegate*>(itemDelegate()) == nullptr) {
        setItemDelegate(new EntryDelegate(*this, this));
    }
    updateGeometry();
    update();
}

QString DropdownBox::shownText() const
{
    const QString text = currentIndex() < 0 ? placeholderText() : currentText();
    if (!drawsEntries()) {
        return text;
    }
    if (currentIndex() >= 0 && m_look.centred && !itemIcon(currentIndex()).isNull()) {
        return centredEntry(shownTextRect(), iconSize(), text, font(), m_look.elide).text;
    }
    return fittedText(font(), text, m_look.elide, shownTextRect().width());
}

int DropdownBox::shownTextWidth(int index) const
{
    const int width = shownTextRect().width();
    if (m_look.centred && index >= 0 && !itemIcon(index).isNull()) {
        return std::max(0, width - iconSize().width() - kEntryIconGap);
    }
    return width;
}

QString DropdownBox::listedText(int index) const
{
    const QString text = itemText(index);
    if (!drawsEntries()) {
        return text;
    }
    if (m_look.centred && !itemIcon(index).isNull()) {
        const QRect row = view()->visualRect(model()->index(index, modelColumn()));
        return centredEntry(row.adjusted(kEntryPadding, 0, -kEntryPadding, 0), iconSize(), text, m_look.style.font(),
                            m_look.elide)
            .text;
    }
    return m_look.boxWidth > 0 ? fittedText(m_look.style.font(), text, m_look.elide, m_look.boxWidth) : text;
}

void DropdownBox::refreshToolTips()
{
    if (!drawsEntries()) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const QString text = itemText(i);
        const bool cut = fittedText(font(), text, m_look.elide, shownTextWidth(i)) != text;
        setItemData(i, cut ? QVariant(text) : QVariant(), Qt::ToolTipRole);
    }
    const int current = currentIndex();
    setToolTip(current >= 0 ? itemData(current, Qt::ToolTipRole).toString() : QString());
}

QRect DropdownBox::shownTextRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (m_look.boxWidth > 0 && field.width() > m_look.boxWidth) {
        const int spare = field.width() - m_look.boxWidth;
        field.adjust(m_look.centred ? spare / 2 : 0, 0, m_look.centred ? -(spare - spare / 2) : -spare, 0);
    }
    return field;
}

QSize DropdownBox::boxSize(QSize toolkit) const
{
    if (m_look.boxWidth <= 0) {
        return toolkit;
    }
    // As wide as one entry box, whatever the longest entry: the box is wider
    // than its text field by what the style takes for padding and arrow,
    // asked of the field itself, so the field holds the entry box under any
    // style and style sheet.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, kProbeWidth, toolkit.height());
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return {m_look.boxWidth + kProbeWidth - field.width(), toolkit.height()};
}

QSize DropdownBox::sizeHint() const
{
    return boxSize(QComboBox::sizeHint());
}

QSize DropdownBox::minimumSizeHint() const
{
    return boxSize(QComboBox::minimumSizeHint());
}

void DropdownBox::paintEvent(QPaintEvent* event)
{
    if (!drawsEntries()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QIcon icon = option.currentIcon;
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const bool hint = currentIndex() < 0;
    if (!hint && m_look.centred && !icon.isNull()) {
        drawCentredEntry(painter, shownTextRect(), icon, iconSize(), currentText(), font(),
                         option.palette.color(QPalette::ButtonText), m_look.elide);
        return;
    }
    painter.setPen(option.palette.color(hint ? QPalette::PlaceholderText : QPalette::ButtonText));
    painter.drawText(shownTextRect(), (m_look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                     shownText());
}

void DropdownBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    refreshToolTips();
}

void styleOptionDropdown(DropdownBox& combo, QHBoxLayout& padding, bool dense, const DropdownItemLook& look)
{
    const int margin = dense ? 0 : kDropdownPadding;
    padding.setContentsMargins(margin, margin, margin, margin);
    combo.setFont(look.style.font());
    // combobox-popup 0: the list drops below the box, as a plain list.
    combo.setStyleSheet(QStringLiteral("QComboBox { background-color: %1; border: none; border-radius: %2px;"
                                       " padding: 4px 12px; %3 combobox-popup: 0; }"
                                       "QComboBox QAbstractItemView { background-color: %1; border-radius: %2px;"
                                       " selection-background-color: %4; %3 }")
                            .arg(colorBar.name())
                            .arg(kRadiusLarge)
                            .arg(look.style.css())
                            .arg(colorFocus.name()));
    combo.setLook(look);
}

} // namespace qrw
