#include "option_dropdown.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>


namespace qrw {

namespace {

constexpr int dropdownPadding = 8;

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

private:
    const DropdownBox& m_box;
};

} // namespace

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
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const bool hint = currentIndex() < 0;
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
