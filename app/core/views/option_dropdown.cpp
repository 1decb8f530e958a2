#include "option_dropdown.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace qrw {

namespace {

constexpr int dropdownPadding = 8;
// Left and right of a centred entry's row.
constexpr int entryPadding = 8;

void drawCentredEntry(QPainter& painter, const QRect& box, const QIcon& icon, QSize iconSize, const QString& text,
                      const QFont& font, const QColor& color)
{
    const QFontMetrics metrics(font);
    const CentredEntryRow row = centredEntryRow(box, iconSize, metrics.horizontalAdvance(text));
    icon.paint(&painter, row.icon);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(row.text, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, row.text.width()));
    painter.restore();
}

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
        if (look.boxWidth > 0) {
            // The style sheet's font draws the list, not the view's.
            option->text = QFontMetrics(look.style.font()).elidedText(option->text, Qt::ElideRight, look.boxWidth);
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
            *painter, item.rect.adjusted(entryPadding, 0, -entryPadding, 0), icon, item.decorationSize, text,
            m_box.look().style.font(),
            item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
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

DropdownBox::DropdownBox(QWidget* parent) : QComboBox(parent) {}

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
    return fontMetrics().elidedText(text, Qt::ElideRight, shownTextRect().width());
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
    // As wide as one entry box, whatever the longest entry.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize content(m_look.boxWidth, fontMetrics().height());
    return QSize(style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).width(), toolkit.height());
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
                         option.palette.color(QPalette::ButtonText));
        return;
    }
    painter.setPen(option.palette.color(hint ? QPalette::PlaceholderText : QPalette::ButtonText));
    painter.drawText(shownTextRect(), (m_look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                     shownText());
}

void styleOptionDropdown(DropdownBox& combo, QHBoxLayout& padding, bool dense, const DropdownItemLook& look)
{
    const int margin = dense ? 0 : dropdownPadding;
    padding.setContentsMargins(margin, margin, margin, margin);
    combo.setFont(look.style.font());
    // combobox-popup 0: the list drops below the box, as a plain list.
    combo.setStyleSheet(QStringLiteral("QComboBox { background-color: %1; border: none; border-radius: %2px;"
                                       " padding: 4px 12px; %3 combobox-popup: 0; }"
                                       "QComboBox QAbstractItemView { background-color: %1; border-radius: %2px;"
                                       " selection-background-color: %4; %3 }")
                            .arg(colorBar.name())
                            .arg(radiusLarge)
                            .arg(look.style.css())
                            .arg(colorFocus.name()));
    combo.setLook(look);
}

} // namespace qrw
