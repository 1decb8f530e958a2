#pragma once

#include "app_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qrw {

// How a dropdown shows its entries, in its list and while closed: their text
// style, whether they are centred, the width of the box each is cut to with
// an ellipsis (0: as wide as the dropdown; the closed box's text field is
// never narrower), and where the ellipsis goes. A cut entry shows its whole
// text as a tooltip.
struct DropdownItemLook {
    TextStyle style = textThin();
    bool centred = false;
    int boxWidth = 0;
    Qt::TextElideMode elide = Qt::ElideRight;
};

// Where a centred entry's icon and text go: the row of icon, gap and text
// centred in the box; a row wider than the box starts at its left and the
// text takes what is left.
struct CentredEntryRow {
    QRect icon;
    QRect text;
};
inline constexpr int kEntryIconGap = 4;
CentredEntryRow centredEntryRow(const QRect& box, QSize icon, int textWidth);

// The dropdown's box. With the default look it is the toolkit's; centred
// entries or an entry box draw the entries as the look says. Its list drops
// below it as a plain list, without the frame bands of the toolkit's popup.
class DropdownBox : public QComboBox {
public:
    explicit DropdownBox(QWidget* parent = nullptr);

    void setLook(const DropdownItemLook& look);
    const DropdownItemLook& look() const { return m_look; }
    // The text shown while closed, as drawn: the entry's or the hint, elided.
    QString shownText() const;
    // Where that text is drawn.
    QRect shownTextRect() const;
    // An entry's text as the open list draws it in its row: whole, or cut
    // where it does not fit.
    QString listedText(int index) const;
    // Sets each entry's tooltip, and the closed box's, to the whole text of
    // the entries that are cut; none for those shown whole.
    void refreshToolTips();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool drawsEntries() const { return m_look.centred || m_look.boxWidth > 0; }
    QSize boxSize(QSize toolkit) const;
    // Room for an entry's text beside its icon, in the closed box.
    int shownTextWidth(int index) const;

    DropdownItemLook m_look;
};

// The look every dropdown shares: a colorBar surface with radiusLarge corners
// and the look's text style (textThin); 8 px of padding unless dense.
void styleOptionDropdown(DropdownBox& combo, QHBoxLayout& padding, bool dense, const DropdownItemLook& look = {});

// The shared dropdown for one value of T out of a list. Without an on-change
// callback it is disabled; while the value is none it shows the hint. The
// entries' texts are shown as plain text. UI thread.
template <typename T>
class OptionDropdown : public QWidget {
public:
    struct Entry {
        T value;
        QString text;
    };
    struct Fields {
        std::function<void(const T&)> onChanged = {};
        std::optional<T> value = {};
        QString hint = {};
        bool dense = false;
        std::vector<Entry> items = {};
        DropdownItemLook look = {};
    };

    explicit OptionDropdown(Fields fields, QWidget* parent = nullptr)
        : QWidget(parent), m_padding(new QHBoxLayout(this)), m_combo(new DropdownBox(this))
    {
        m_padding->addWidget(m_combo);
        QObject::connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            if (index >= 0 && static_cast<size_t>(index) < m_fields.items.size() && m_fields.onChanged) {
                m_fields.onChanged(m_fields.items[static_cast<size_t>(index)].value);
            }
        });
        setFields(std::move(fields));
    }

    void setFields(Fields fields)
    {
        m_fields = std::move(fields);
        styleOptionDropdown(*m_combo, *m_padding, m_fields.dense, m_fields.look);
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        m_combo->setPlaceholderText(m_fields.hint);
        int current = -1;
        for (size_t i = 0; i < m_fields.items.size(); ++i) {
            m_combo->addItem(m_fields.items[i].text);
            if (m_fields.value && m_fields.items[i].value == *m_fields.value) {
                current = static_cast<int>(i);
            }
        }
        m_combo->setCurrentIndex(current);
        m_combo->setEnabled(static_cast<bool>(m_fields.onChanged));
        m_combo->refreshToolTips();
    }

    const Fields& fields() const { return m_fields; }
    DropdownBox& combo() { return *m_combo; }

private:
    Fields m_fields;
    QHBoxLayout* m_padding;
    DropdownBox* m_combo;
};

} // namespace qrw
