/*
 * Builds one cell per shortcut table entry and arranges the cells in a grid that depends on the
 * host's width. The constructor makes the cells first and then the size watch, whose callback
 * feeds setWindowWidth. A changed grid places the cells, which fixes the box's size, and then the
 * title, close button and scroll area, which are placed from that size. Resizing the dialog itself
 * repeats only the second step.
 */
#include "keyboard_shortcuts_dialog.h"

#include "app_style.h"
#include "dialog_frame.h"
#include "host_size_watch.h"
#include "icon_button.h"
#include "key_cap.h"
#include "panel_decoration.h"
#include "shortcut_table.h"
#include "plain_text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

constexpr int kTitleAbove = 16;
constexpr int kTitleAround = 8;
constexpr int kPlusMargin = 2;

QWidget* shortcutCell(const ShortcutEntry& entry, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    cell->setObjectName(QString::fromStdString(enumText(entry.action)));
    auto* row = new QHBoxLayout(cell);
    const int pad = KeyboardShortcutsDialog::cellPadding;
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(0);
    // The table's keys take no modifiers; a combination would show them first.
    const QStringList caps = keyCapTexts(entry.activator.key);
    for (qsizetype i = 0; i < caps.size(); ++i) {
        if (i > 0) {
            QLabel* plus = plainTextLabel(QStringLiteral("+"), keyCapTextStyle(), cell);
            plus->setContentsMargins(kPlusMargin, kPlusMargin, kPlusMargin, kPlusMargin);
            row->addWidget(plus);
        }
        row->addWidget(new KeyCap(caps[i], cell));
    }
    row->addSpacing(pad);
    row->addWidget(iconLabel(entry.icon, KeyboardShortcutsDialog::iconSize, cell));
    QLabel* description =
        plainTextLabel(QString::fromUtf8(entry.description.data(), entry.description.size()), textBody(), cell);
    // Ignored takes the text's own width out of the layout, so the description gets what the caps
    // and the icon leave and wraps there.
    description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    description->setWordWrap(true);
    description->setContentsMargins(pad, 0, pad, 0);
    description->setMaximumHeight(QFontMetrics(description->font()).lineSpacing()
                                  * KeyboardShortcutsDialog::descriptionLines);
    row->addWidget(description, 1);
    return cell;
}

} // namespace

KeyboardShortcutsDialog::KeyboardShortcutsDialog(std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_title(plainTextLabel(QStringLiteral("Keyboard Shortcuts"), textHeading(), this)),
      m_close(dialogCloseButton(std::move(close), this)),
      m_scroll(new QScrollArea(this)),
      m_box(new QWidget)
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // The box was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_box);
    // setWidget fills the box; the cells lie on the panel's colour.
    m_box->setAutoFillBackground(false);
    setObjectName(QStringLiteral("Keyboard Shortcuts"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_title->setAlignment(Qt::AlignCenter);
    for (const ShortcutEntry& entry : shortcutTable) {
        m_cells.push_back(shortcutCell(entry, m_box));
    }
    // Reports the current host at once if there is one, so the cells must exist by now.
    new HostSizeWatch(this, [this](QSize host) { setWindowWidth(host.width()); });
    setWindowWidth(parent ? parent->width() : 0);
}

void KeyboardShortcutsDialog::setWindowWidth(int width)
{
    const ShortcutGridLayout grid = shortcutGridLayout(width);
    // The comparison includes the box width, so a new window width lays the cells out again even
    // when the number of columns stays the same.
    if (grid == m_grid) {
        return;
    }
    m_grid = grid;
    placeCells();
    placeChildren();
    updateGeometry();
}

int KeyboardShortcutsDialog::titleHeight() const
{
    return kTitleAbove + std::max(m_title->sizeHint().height(), m_close->height()) + kTitleAround;
}

void KeyboardShortcutsDialog::placeCells()
{
    const int boxWidth = static_cast<int>(std::lround(m_grid.boxWidth));
    int y = 0;
    for (std::size_t first = 0; first < m_cells.size(); first += static_cast<std::size_t>(m_grid.columns)) {
        int rowHeight = 0;
        // The last row may be short: seven cells in three columns make rows that start at 0, 3 and
        // 6, and the last one ends at 7.
        const std::size_t end = std::min(m_cells.size(), first + static_cast<std::size_t>(m_grid.columns));
        for (std::size_t i = first; i < end; ++i) {
            const int column = static_cast<int>(i - first);
            // Edges rounded from the exact cell width, so the row fills the box.
            const int left = static_cast<int>(std::lround(column * m_grid.cellWidth));
            // The same value as the next cell's left edge, so no gap or overlap arises. A 700 px
            // box in three columns has its edges at 0, 233, 467 and 700.
            const int right = static_cast<int>(std::lround((column + 1) * m_grid.cellWidth));
            const int height = m_cells[i]->heightForWidth(right - left);
            // heightForWidth gives -1 when the cell's layout does not depend on its width; the
            // size hint stands in then.
            rowHeight = std::max(rowHeight, height > 0 ? height : m_cells[i]->sizeHint().height());
            // The height stays 0 for now, because the row's height is known only after its last
            // cell. The second loop sets it on each cell of the row.
            m_cells[i]->setGeometry(left, y, right - left, 0);
        }
        for (std::size_t i = first; i < end; ++i) {
            QRect cell = m_cells[i]->geometry();
            cell.setHeight(rowHeight);
            m_cells[i]->setGeometry(cell);
        }
        y += rowHeight;
    }
    // The fixed size keeps the scroll area from resizing the box, and it is the size that sizeHint
    // and placeChildren read.
    m_box->setFixedSize(boxWidth, y);
}

int KeyboardShortcutsDialog::cellsHeight() const
{
    return m_box->height();
}

QSize KeyboardShortcutsDialog::sizeHint() const
{
    // Uses the same sums as placeChildren: at this height the space left under the title equals
    // the cells' height, so no scroll bar is needed.
    return {m_box->width() + 2 * contentPadding, titleHeight() + cellsHeight() + 2 * contentPadding};
}

void KeyboardShortcutsDialog::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

void KeyboardShortcutsDialog::placeChildren()
{
    const int closeTop = contentPadding;
    m_close->move(width() - contentPadding - m_close->width(), closeTop);
    const int titleTop = kTitleAbove;
    // The insets are equal on both sides, although the button is only on the right, so the centred
    // title stays in the middle of the dialog.
    m_title->setGeometry(kTitleAround + m_close->width(), titleTop,
                         std::max(0, width() - 2 * (kTitleAround + m_close->width())),
                         std::max(m_title->sizeHint().height(), m_close->height()));
    // The box keeps its width; a scroll bar, when the window is too low for
    // the cells, takes the padding on the right.
    const int top = titleHeight() + contentPadding;
    // Clamped to 0 for a dialog lower than its title area and paddings.
    const int shown = std::max(0, height() - top - contentPadding);
    const int bar = m_box->height() > shown ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    m_scroll->setGeometry((width() - m_box->width()) / 2, top, m_box->width() + bar, shown);
}

void KeyboardShortcutsDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    panelDecoration().paint(painter, QRectF(rect()));
}

} // namespace qrw
