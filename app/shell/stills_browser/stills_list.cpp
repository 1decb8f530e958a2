#include "stills_list.h"

#include "app_style.h"
#include "progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

namespace qrw {

namespace {

constexpr int kTileMargin = 8;
constexpr int kTileHeight = 76;
constexpr int kTileWidth = 16 * (kTileHeight - 2 * StillTile::kPadding) / 9 + 2 * StillTile::kPadding;

} // namespace

StillsList::StillsList(StillsListState& list, StillTile::Actions actions, QWidget* parent)
    : QWidget(parent),
      m_list(list),
      m_actions(std::move(actions)),
      m_stack(new QStackedLayout(this)),
      m_progress(new ProgressRing(24, 3, Qt::white)),
      m_empty(new QLabel(QStringLiteral("No Frames"))),
      m_scroll(new QScrollArea),
      m_row(new QWidget),
      m_rowLayout(new QHBoxLayout(m_row))
{
    auto* progressBox = new QWidget;
    auto* progressLayout = new QHBoxLayout(progressBox);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_stack->addWidget(progressBox);

    TextStyle emptyStyle = textBody();
    emptyStyle.pixelSize = 20;
    emptyStyle.color = withOpacity(Qt::white, 0.3);
    m_empty->setFont(emptyStyle.font());
    m_empty->setStyleSheet(QStringLiteral("color: %1; margin: 8px;").arg(emptyStyle.color.name(QColor::HexArgb)));
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);

    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_rowLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll->setWidget(m_row);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_stack->addWidget(m_scroll);

    m_watch = m_list.watch([this](const StillsListValue& value) { rebuild(value); });
    rebuild(m_list.read());
}

void StillsList::rebuild(const StillsListValue& value)
{
    // A list that grew while loading keeps its tiles and adds the new ones.
    const bool grows = !m_tiles.empty() && m_tiles.size() <= value.entries.size()
                       && m_tiles.back()->entry() == value.entries[m_tiles.size() - 1];
    if (!grows) {
        for (StillTile* tile : m_tiles) {
            m_rowLayout->removeWidget(tile);
            tile->hide();
            tile->deleteLater();
        }
        m_tiles.clear();
    }
    if (value.entries.empty()) {
        m_stack->setCurrentIndex(value.loading ? 0 : 1);
        return;
    }
    for (std::size_t i = m_tiles.size(); i < value.entries.size(); ++i) {
        auto* tile = new StillTile(value.entries[i], m_actions, m_row);
        tile->setFixedSize(kTileWidth, kTileHeight);
        tile->setContentsMargins(0, 0, 0, 0);
        m_rowLayout->addWidget(tile);
        m_rowLayout->setAlignment(tile, Qt::AlignVCenter);
        m_tiles.push_back(tile);
    }
    m_rowLayout->setContentsMargins(kTileMargin / 2, kTileMargin / 2, kTileMargin / 2, kTileMargin / 2);
    m_rowLayout->setSpacing(kTileMargin);
    m_row->adjustSize();
    m_stack->setCurrentIndex(2);
}

bool StillsList::showsProgress() const
{
    return m_stack->currentIndex() == 0;
}

bool StillsList::showsEmpty() const
{
    return m_stack->currentIndex() == 1;
}

} // namespace qrw
