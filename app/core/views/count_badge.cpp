/*
 * Wraps a child widget and lays a styled label over its top right corner. Changes of count,
 * visibility or size all end in place(), which computes both geometries from the current widget
 * size.
 */
#include "count_badge.h"

#include "app_style.h"

#include <QLabel>

namespace qrw {

namespace {
constexpr int kBadgeTextSize = 12;
} // namespace

CountBadge::CountBadge(QWidget* child, int count, bool enabled, QWidget* parent)
    : QWidget(parent), m_child(child), m_badge(new QLabel(this))
{
    m_child->setParent(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: %2px; padding: 0px 4px; %3 }")
                               .arg(colorBadge.name())
                               .arg(kRadiusLarge)
                               .arg(textBody().withSize(kBadgeTextSize).css()));
    setCount(count);
    setBadgeEnabled(enabled);
}

void CountBadge::setCount(int count)
{
    m_count = count;
    m_badge->setText(QString::number(count));
    place();
}

void CountBadge::setBadgeEnabled(bool enabled)
{
    m_enabled = enabled;
    m_badge->setVisible(enabled);
    place();
}

bool CountBadge::isBadgeShown() const
{
    // The stored flag is used because the label's isVisible() would be false while a parent is
    // hidden.
    return m_enabled;
}

QString CountBadge::badgeText() const
{
    return m_badge->text();
}

QSize CountBadge::sizeHint() const
{
    // With the fixed size policy a layout gives exactly this size, so the child keeps its own
    // hinted width after place() takes the overhang off.
    return m_child->sizeHint() + QSize(overhang, 0);
}

void CountBadge::resizeEvent(QResizeEvent*)
{
    place();
}

void CountBadge::place()
{
    // The badge reaches past the child's edge: this view is that much wider.
    m_child->setGeometry(0, 0, width() - overhang, height());
    m_badge->adjustSize();
    // A short number is widened to the label's height so the badge is not narrower than tall. At a
    // width of 47 the child gets 45, and a 14 by 16 label becomes 16 wide at x = 31, ending 2 px
    // past the child.
    const int badgeWidth = std::max(m_badge->width(), m_badge->height());
    m_badge->setGeometry(width() - badgeWidth, 0, badgeWidth, m_badge->height());
    m_badge->raise();
}

} // namespace qrw
