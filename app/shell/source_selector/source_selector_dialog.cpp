/*
 * Lets the user filter and pick from a list of source names that may be far longer than the
 * screen. Names flow from the sources through rebuild(), which caches them and works out their
 * display order, to placeButtons(), which binds a small pool of buttons to the rows near the
 * viewport. Two numberings are in play: a row is a place in m_order, and the value stored there is
 * the discovery position that indexes m_names and goes to the choice callback. Whatever changes
 * m_order has to call placeButtons() before control returns to the event loop, because clicks look
 * their row up in it.
 */
#include "source_selector_dialog.h"

#include "app_style.h"
#include "icon_action_button.h"
#include "icon_button.h"
#include "icons.h"
#include "panel_decoration.h"
#include "progress_ring.h"
#include "shortcut_tooltip.h"
#include "string_similarity.h"
#include "top_bar_scroll_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qrw {

namespace {

const QColor dialogBackground{20, 20, 20};
const QColor headerBackground{5, 5, 5};
const QColor stopRed{0xF4, 0x43, 0x36};
constexpr int kTitleSize = 25;
constexpr int kRingDiameter = 15;
constexpr int kRingStroke = 2;
constexpr int kSearchMinWidth = 100;
constexpr int kSearchMaxWidth = 250;
constexpr int kStatusMaxHeight = 200;
constexpr int kItemGap = 4;
// Rows laid out above and below the ones in sight, so a small scroll shows no gap.
constexpr int kRowsBeyondSight = 2;
constexpr std::chrono::milliseconds kRefreshTooltipWait{333};

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The search and names functions may be empty, as they are tested before use. The choice and close
// callbacks are called without a test, so both must be set.
SourceSelectorDialog::SourceSelectorDialog(Sources sources, OnChoose onChoose, std::function<void()> close,
                                           QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_onChoose(std::move(onChoose)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("sourceSelectorDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);

    auto* titleRow = new QHBoxLayout;
    auto* title = plainLabel(QStringLiteral("Select Source"), this);
    title->setFont(baseTextStyle().withSize(kTitleSize).font());
    title->setStyleSheet(QStringLiteral("color: white;"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    m_ring = new ProgressRing(kRingDiameter, kRingStroke, colorActiveIcon, this);
    // Hidden until rebuild() finds a search running; the ring's timer does not run while it is
    // hidden.
    m_ring->hide();
    titleRow->addWidget(m_ring);
    auto* closeButton = new IconButton(icons::close, this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setIconColor(colorDisabledIcon);
    connect(closeButton, &QAbstractButton::clicked, this, [this] { m_close(); });
    titleRow->addWidget(closeButton);
    column->addLayout(titleRow);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setMinimumWidth(kSearchMinWidth);
    m_search->setMaximumWidth(kSearchMaxWidth);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(35, 35, 35); color: white; border: none;"
                                           " border-radius: %1px; padding: 4px 8px; }")
                                .arg(kRadiusSmall));
    auto* searchIcon = plainLabel(icons::search.text(), this);
    // The theme's style sheet sets the text family on every widget, so the
    // icon family has to be named there too, or a fallback font draws the glyph.
    searchIcon->setStyleSheet(
        QStringLiteral("color: white; font-family: \"%1\"; font-size: 18px;").arg(icons::search.family.toString()));
    searchRow->addWidget(searchIcon);
    searchRow->addWidget(m_search);
    // Each edit of the text reorders the cached names; it starts no new search.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    auto* refresh = new IconActionButton({.label = QStringLiteral("Refresh Sources"),
                                          .onPressed = [this] { refreshSources(); },
                                          .icon = icons::refreshSources});
    refresh->setObjectName(QStringLiteral("refreshButton"));
    new ShortcutTooltip(QStringLiteral("Refresh"), refresh, kRefreshTooltipWait);
    searchRow->addWidget(refresh);
    searchRow->addStretch();
    column->addLayout(searchRow);

    auto* actions = new QHBoxLayout;
    auto* scroll = new TopBarScrollArea(this);
    scroll->setFixedSize(kBoxWidth, kBoxHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* box = new QWidget;
    box->setFixedWidth(kListWidth);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    auto* header = plainLabel(QStringLiteral("NDI®"), box);
    header->setAlignment(Qt::AlignCenter);
    header->setAutoFillBackground(true);
    header->setStyleSheet(QStringLiteral("background: rgb(5, 5, 5); color: white; padding: 6px;"));
    boxColumn->addWidget(header);
    m_status = plainLabel(QString(), box);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setFont(baseTextStyle().withSize(kTitleSize).font());
    m_status->setStyleSheet(QStringLiteral("color: grey;"));
    m_status->setMaximumHeight(kStatusMaxHeight);
    boxColumn->addWidget(m_status);
    m_listArea = new QWidget(box);
    // The sheet sits on the area, so buttons added to it later take it over. Its padding is part
    // of their size hint and therefore of the row pitch.
    m_listArea->setStyleSheet(QStringLiteral("QPushButton { background: rgb(35, 35, 35); color: white; border: none;"
                                             " border-radius: %1px; padding: 8px; }"
                                             " QPushButton:hover { background: %2; }")
                                  .arg(kRadiusSmall)
                                  .arg(colorFocus.name()));
    m_listArea->setFixedWidth(kListWidth);
    boxColumn->addWidget(m_listArea);
    boxColumn->addStretch();
    // The scroll area becomes the owner of box, which was made without a parent.
    scroll->setWidget(box);
    scroll->setWidgetResizable(true);
    m_scroll = scroll;
    m_sideways = &scroll->topBar();
    // Scrolling moves the whole list area; this call then binds the pooled buttons to the rows
    // that came near the viewport.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeButtons(); });
    // The list's place in the box is known only once the box is laid out.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeButtons(); });
    actions->addWidget(scroll);

    auto* stopButton = new QPushButton(QStringLiteral("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    const PanelDecoration stopLook = roundedPanelDecoration(withOpacity(stopRed, 0.2));
    stopButton->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1, %2, %3, %4); color: %5; border: none;"
                                             " border-radius: %6px; padding: 8px 32px; }")
                                  .arg(stopLook.fill.red())
                                  .arg(stopLook.fill.green())
                                  .arg(stopLook.fill.blue())
                                  .arg(stopLook.fill.alpha())
                                  .arg(stopRed.name())
                                  .arg(stopLook.radius));
    connect(stopButton, &QPushButton::clicked, this, [this] { stop(); });
    actions->addWidget(stopButton, 0, Qt::AlignTop);
    column->addLayout(actions);

    // If there are no names yet, this call sets the status text and returns early, since the empty
    // list equals the cached one. The rows are then first placed from showEvent() or a scroll bar
    // signal.
    rebuild();
}

void SourceSelectorDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    roundedPanelDecoration(dialogBackground).paint(painter, rect());
}

void SourceSelectorDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeButtons();
    // The flag is never cleared, so showing the dialog again places the rows but starts no second
    // automatic search.
    if (m_refreshScheduled) {
        return;
    }
    m_refreshScheduled = true;
    // The zero timer fires once control is back in the event loop, and is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { refreshSources(); });
}

bool SourceSelectorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The first button gives the rows' pitch: a new style or font there re-places every row.
    const bool restyled = event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange;
    // One restyling can send several such events; the flag folds them into a single placing. The
    // placing waits for the event loop, so it does not run inside the delivery of the button's own
    // event.
    if (restyled && !m_buttons.empty() && watched == m_buttons.front() && !m_placeScheduled) {
        m_placeScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_placeScheduled = false;
            placeButtons();
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Starts a search unless one is running; in that case, or without a search function, it only reads
// the names again.
void SourceSelectorDialog::refreshSources()
{
    if (!m_searching && m_sources.search) {
        // Set before the search is called, because `done` may run inside that call. Set
        // afterwards, the flag would stay true and block later searches.
        m_searching = true;
        rebuild();
        // The callbacks may outlive the dialog; the guarded pointer turns null when it is
        // destroyed, and they then do nothing.
        QPointer<SourceSelectorDialog> self(this);
        m_sources.search(
            [self] {
                if (self) {
                    self->rebuild();
                }
            },
            [self] {
                if (self) {
                    self->m_searching = false;
                    self->rebuild();
                }
            });
    }
    rebuild();
}

void SourceSelectorDialog::rebuild()
{
    // Ring and status text come before the early return below, so the start and end of a search
    // show even when the names stay the same.
    m_ring->setVisible(m_searching);
    m_status->setText(m_searching ? QStringLiteral("Searching...") : QStringLiteral("No Sources Found"));
    std::vector<std::string> latest = m_sources.names ? m_sources.names() : std::vector<std::string>{};
    const QString search = m_search->text();
    if (latest == m_rawNames && search == m_orderedFor && m_order.size() == m_names.size()) {
        return;
    }
    // Discovery mostly adds: only names past the common start are converted.
    std::size_t same = 0;
    // With A, B, C cached and A, X, B, C arriving, the common start is 1: A is kept and X, B and C
    // are converted, although B and C were known.
    while (same < latest.size() && same < m_rawNames.size() && latest[same] == m_rawNames[same]) {
        ++same;
    }
    m_names.resize(same);
    // m_forms covers a leading part of m_names and may be shorter. The minimum only ever cuts it;
    // growing it here would add blank entries that the loop below takes for finished forms.
    m_forms.resize(std::min(m_forms.size(), same));
    for (std::size_t i = same; i < latest.size(); ++i) {
        m_names.push_back(QString::fromStdString(latest[i]));
    }
    m_rawNames = std::move(latest);
    // The similarity forms are made once per name, and only once a search needs them.
    if (!search.isEmpty()) {
        for (std::size_t i = m_forms.size(); i < m_names.size(); ++i) {
            m_forms.push_back(similarityForm(m_names[i]));
        }
    }
    // Without a search text only the number of names is handed over, as blank strings, so no forms
    // have to be made.
    m_order = search.isEmpty() ? similarityOrderOfForms(std::vector<QString>(m_names.size()), search)
                               : similarityOrderOfForms(m_forms, search);
    m_orderedFor = search;

    const bool empty = m_names.empty();
    m_status->setVisible(empty);
    m_listArea->setVisible(!empty);
    placeButtons();
}

// Grows the pool until the slot exists. m_buttons and m_buttonRows grow together, so one index
// serves both.
QPushButton* SourceSelectorDialog::buttonAt(std::size_t slot)
{
    while (m_buttons.size() <= slot) {
        auto* button = new QPushButton(m_listArea);
        const std::size_t index = m_buttons.size();
        // The click captures the slot, not the row, because a button shows other rows after
        // scrolling. The dialog has to survive m_onChoose, since m_close is a member read after
        // it.
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (const std::optional<std::size_t> row = m_buttonRows[index]) {
                m_onChoose(false, static_cast<int>(m_order[*row]));
                m_close();
            }
        });
        if (m_buttons.empty()) {
            button->installEventFilter(this);
        }
        m_buttons.push_back(button);
        m_buttonRows.emplace_back();
        ++m_buttonsCreated;
    }
    return m_buttons[slot];
}

// Binds slots from 0 upwards to consecutive rows and hides the rest. Slot 0 is made even for an
// empty list, because its size hint gives the pitch that is divided by below.
void SourceSelectorDialog::placeButtons()
{
    // Taken again at every placing: the button's height follows the style and
    // font of the window the dialog is placed in, which come after its making.
    QPushButton* model = buttonAt(0);
    model->ensurePolished();
    // A hint of 32 gives a pitch of 40. Row 2's button then covers 84 to 116 and row 3's starts at
    // 124, leaving 8 pixels between them.
    m_rowPitch = model->sizeHint().height() + 2 * kItemGap;
    const auto rows = static_cast<int>(m_order.size());
    // The area takes the height of all rows, not just those with buttons, so the scroll bar spans
    // the full list.
    m_listArea->setFixedHeight(rows * m_rowPitch);
    // Viewport top in list coordinates; negative while the header above the list is still in view.
    const int top = m_scroll->verticalScrollBar()->value() - m_listArea->y();
    // The same number of rows wherever the list stands, so scrolling reuses the buttons.
    const int inSight = m_scroll->viewport()->height() / m_rowPitch + 2 + 2 * kRowsBeyondSight;
    // With a pitch of 40 and a 500 pixel viewport, inSight is 12 + 2 + 4 = 18; the 2 covers rows
    // cut at either edge. A top of 940 is in row 23, so rows 21 to 38 are placed, or 21 to 29 if
    // the list has 30. A negative top clamps to row 0.
    const int first = std::clamp(top / m_rowPitch - kRowsBeyondSight, 0, rows);
    const int last = std::min(first + inSight, rows);
    std::size_t slot = 0;
    for (int row = first; row < last; ++row, ++slot) {
        QPushButton* button = buttonAt(slot);
        const std::size_t position = m_order[static_cast<std::size_t>(row)];
        // A button's text is plain: a name with '&' shows as it is, no mnemonic.
        QString label = m_names[position];
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (button->text() != label) {
            button->setText(label);
        }
        if (button->objectName() != m_names[position]) {
            button->setObjectName(m_names[position]);
        }
        const QRect place(0, row * m_rowPitch + kItemGap, kListWidth, m_rowPitch - 2 * kItemGap);
        if (button->geometry() != place) {
            button->setGeometry(place);
        }
        m_buttonRows[slot] = static_cast<std::size_t>(row);
        button->show();
    }
    // Slots left over lose their row, so a click on them does nothing and visibleButtons() skips
    // them. The name is cleared so that a lookup by object name does not find a hidden button.
    for (; slot < m_buttons.size(); ++slot) {
        m_buttonRows[slot].reset();
        m_buttons[slot]->setObjectName(QString());
        m_buttons[slot]->hide();
    }
}

// Returns the buttons bound to a row, including those just outside the viewport. No two share a
// row, so the sort is decided by row alone.
std::vector<QPushButton*> SourceSelectorDialog::visibleButtons() const
{
    std::vector<std::pair<std::size_t, QPushButton*>> shown;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttonRows[i]) {
            shown.emplace_back(*m_buttonRows[i], m_buttons[i]);
        }
    }
    std::sort(shown.begin(), shown.end());
    std::vector<QPushButton*> buttons;
    for (const auto& [row, button] : shown) {
        buttons.push_back(button);
    }
    return buttons;
}

// Covers the whole list in display order, including rows that have no button at the moment.
std::vector<QString> SourceSelectorDialog::shownNames() const
{
    std::vector<QString> names;
    for (std::size_t position : m_order) {
        names.push_back(m_names[position]);
    }
    return names;
}

QString SourceSelectorDialog::statusText() const
{
    // isVisibleTo() tells whether the label would show if the dialog did, so the answer also holds
    // before the dialog is on screen.
    return m_status->isVisibleTo(const_cast<SourceSelectorDialog*>(this)) ? m_status->text() : QString();
}

void SourceSelectorDialog::chooseRow(int row)
{
    // The row is a display place: with m_order 2, 0, 1, row 0 reports source 2. It needs no
    // button, and at() throws for a row outside the list, negative ones included.
    const std::size_t position = m_order.at(static_cast<std::size_t>(row));
    m_onChoose(false, static_cast<int>(position));
    m_close();
}

void SourceSelectorDialog::stop()
{
    m_onChoose(true, std::nullopt);
    m_close();
}

} // namespace qrw
