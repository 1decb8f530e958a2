/*
 * Shows a row that may be long while building widgets for a window of it. relist() takes over a
 * new file list, drops the old widgets and sizes the row as if all tiles stood, which gives the
 * scrollbar its full range. place() then fills the indices near the view, removes those outside,
 * and tells the list state which files to read next; scrolling and resizing run it again. When a
 * read ends, showRead() swaps that place's ring for a tile. The keys of m_places are indices into
 * m_files, so the two must change together.
 */
#include "stills_list.h"

#include "app_style.h"
#include "progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include <algorithm>

namespace qrw {

namespace {

constexpr int kTileMargin = 8;
constexpr int kTileHeight = 76;
// Gives the thumbnail inside the padding a 16:9 shape: 76 - 4 is 72 high, 16 * 72 / 9 is 128 wide,
// and the padding makes it 132. Multiplying first keeps the integer division exact.
constexpr int kTileWidth = 16 * (kTileHeight - 2 * StillTile::kPadding) / 9 + 2 * StillTile::kPadding;
constexpr int kTilePitch = kTileWidth + kTileMargin;
constexpr int kRingDiameter = 24;
constexpr int kEmptyPage = 0;
constexpr int kListPage = 1;

QRect tileRect(std::size_t index)
{
    // With a pitch of 140 the tiles start at x 4, 144, 284 and so on, half a margin in from the
    // edge.
    return {kTileMargin / 2 + static_cast<int>(index) * kTilePitch, kTileMargin / 2, kTileWidth, kTileHeight};
}

} // namespace

StillsList::StillsList(StillsListState& list, StillTile::Actions actions, QWidget* parent)
    : QWidget(parent),
      m_list(list),
      m_actions(std::move(actions)),
      m_stack(new QStackedLayout(this)),
      m_empty(new QLabel(QStringLiteral("No Frames"))),
      m_scroll(new QScrollArea),
      m_row(new QWidget)
{
    TextStyle emptyStyle = textBody();
    emptyStyle.pixelSize = 20;
    emptyStyle.color = withOpacity(Qt::white, 0.3);
    m_empty->setFont(emptyStyle.font());
    m_empty->setStyleSheet(QStringLiteral("color: %1; margin: 8px;").arg(emptyStyle.color.name(QColor::HexArgb)));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);

    m_scroll->setWidget(m_row);
    // The row keeps the size that relist() gives it; if the area resized it to the viewport there
    // would be nothing to scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // A wider viewport uncovers places without moving the scrollbar, so its valueChanged signal
    // alone would leave them empty.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    m_stack->addWidget(m_scroll);

    m_readWatch = m_list.watchReads([this](const StillRead& read) { showRead(read); });
    m_watch = m_list.watch([this](const StillsListValue& value) { relist(value); });
    // The watches report changes; this call shows what the state already holds.
    relist(m_list.read());
}

bool StillsList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void StillsList::relist(const StillsListValue& value)
{
    for (const auto& [index, widget] : m_places) {
        widget->hide();
        // Hiding takes effect now, while the deletion waits for the event loop, so code of the
        // widget that is still on the stack can finish.
        widget->deleteLater();
    }
    m_places.clear();
    // Both the places and the files are renewed before the row is resized, because resizing can
    // move the scrollbar and so run place() at once.
    m_files = value.files;
    const int count = static_cast<int>(m_files.size());
    // Three files give 8 + (3 * 140 - 8) = 420 px, where the last tile ends at 416. With no files
    // the max() stops the width from falling below one margin.
    m_row->setFixedSize(kTileMargin + std::max(0, count * kTilePitch - kTileMargin), kTileHeight + kTileMargin);
    m_stack->setCurrentIndex(m_files.empty() ? kEmptyPage : kListPage);
    place();
}

QWidget* StillsList::makePlace(const QString& path)
{
    QWidget* widget = nullptr;
    if (StillEntryPtr entry = m_list.entry(path)) {
        widget = new StillTile(std::move(entry), m_actions, m_row);
    } else {
        widget = new QWidget(m_row);
        auto* ring = new ProgressRing(kRingDiameter, 3, Qt::white, widget);
        ring->move((kTileWidth - kRingDiameter) / 2, (kTileHeight - kRingDiameter) / 2);
    }
    widget->setContentsMargins(0, 0, 0, 0);
    return widget;
}

void StillsList::place()
{
    // Has to come before indexAt(), whose clamp needs an upper bound of at least 0.
    if (m_files.empty()) {
        m_list.want({});
        return;
    }
    const int left = m_scroll->horizontalScrollBar()->value();
    const int width = m_scroll->viewport()->width();
    const auto indexAt = [this](int x) {
        return static_cast<std::size_t>(std::clamp(x / kTilePitch, 0, static_cast<int>(m_files.size()) - 1));
    };
    // With many files, a view 560 wide scrolled to 700 gives first = 450 / 140 = 3 and last = 1510
    // / 140 = 10.
    const std::size_t first = indexAt(std::max(0, left - kReadAheadPixels));
    const std::size_t last = indexAt(left + width + kReadAheadPixels);
    for (auto it = m_places.begin(); it != m_places.end();) {
        if (it->first < first || it->first > last) {
            it->second->hide();
            it->second->deleteLater();
            it = m_places.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t i = first; i <= last; ++i) {
        // Places that already stand are kept, so scrolling does not build their tiles or request
        // their thumbnails again.
        if (m_places.count(i) == 0) {
            QWidget* widget = makePlace(m_files[i]);
            widget->setGeometry(tileRect(i));
            widget->show();
            m_places.emplace(i, widget);
        }
    }
    // The tiles in view are read first, then those ahead of it.
    const std::size_t shownFirst = indexAt(left);
    std::vector<QString> wanted;
    for (std::size_t i = shownFirst; i <= last; ++i) {
        wanted.push_back(m_files[i]);
    }
    // Counts down from the tile before the view, nearest first: with shownFirst 5 and first 3 it
    // adds 4, then 3. Testing before the decrement keeps the unsigned index from wrapping when
    // first is 0.
    for (std::size_t i = shownFirst; i-- > first;) {
        wanted.push_back(m_files[i]);
    }
    wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                [this](const QString& path) { return m_list.entry(path) != nullptr; }),
                 wanted.end());
    m_list.want(std::move(wanted));
}

void StillsList::showRead(const StillRead& read)
{
    for (auto& [index, widget] : m_places) {
        // Only a ring is replaced; a place that already has its tile is left alone. If the state
        // still has no entry for the path, makePlace() puts up a ring again.
        if (m_files[index] == read.path && qobject_cast<StillTile*>(widget) == nullptr) {
            widget->hide();
            widget->deleteLater();
            widget = makePlace(read.path);
            widget->setGeometry(tileRect(index));
            widget->show();
            return;
        }
    }
}

std::vector<StillTile*> StillsList::tiles() const
{
    std::vector<StillTile*> tiles;
    for (const auto& [index, widget] : m_places) {
        if (auto* tile = qobject_cast<StillTile*>(widget)) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

bool StillsList::showsProgress() const
{
    // The widget's class is the only mark of a waiting place: whatever is not a StillTile holds a
    // ring.
    return std::any_of(m_places.begin(), m_places.end(),
                       [](const auto& place) { return qobject_cast<StillTile*>(place.second) == nullptr; });
}

bool StillsList::showsEmpty() const
{
    return m_stack->currentIndex() == kEmptyPage;
}

} // namespace qrw
