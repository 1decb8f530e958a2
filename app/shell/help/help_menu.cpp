/*
 * Builds the help menu from a table of entries: one button per entry, stacked in a column inside a
 * scroll area, over a painted panel. A click looks at the entry's action and runs the matching
 * callback, so the menu opens nothing itself. The width is fixed, while the preferred height
 * follows from the rows.
 */
#include "help_menu.h"

#include "app_style.h"
#include "help_icons.h"
#include "help_links.h"
#include "list_tile_button.h"
#include "panel_decoration.h"
#include "shortcut_tooltip.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qrw {

// The order here is the order of the rows. Link entries use their address a second time as the
// tooltip, and the about entry has no tooltip.
std::vector<HelpMenuEntry> helpMenuEntries()
{
    using Action = HelpMenuEntry::Action;
    const QString documentation = helpLinks::documentation();
    const QString forum = helpLinks::forum();
    const QString homepage = helpLinks::productPage();
    const QString ndi = helpLinks::ndiWebSite();
    return {
        {QStringLiteral("Changelog"), helpIcons::changelog, Action::changelog, {}, QStringLiteral("Display Changelog")},
        {QStringLiteral("Documentation"), helpIcons::documentation, Action::link, documentation, documentation},
        {QStringLiteral("Chat\nSupport\nNews"), helpIcons::forum, Action::link, forum, forum},
        {QStringLiteral("Homepage"), helpIcons::homepage, Action::link, homepage, homepage},
        {QStringLiteral("NDI® ver: 6.1.0.0"), std::nullopt, Action::link, ndi, ndi},
        {QStringLiteral("About"), icons::about, Action::about, {}, std::nullopt},
    };
}

HelpMenu::HelpMenu(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_column(new QWidget)
{
    setObjectName(QStringLiteral("Help menu"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    for (const HelpMenuEntry& entry : helpMenuEntries()) {
        auto* row = new ListTileButton(entry.icon, entry.text, m_column);
        if (entry.tooltip) {
            new ShortcutTooltip(*entry.tooltip, row, std::chrono::milliseconds(0));
        }
        // The entry is copied into the handler, because the list it comes from lives only as long
        // as the loop. Callbacks are looked up at the click, and an empty one is skipped.
        connect(row, &QAbstractButton::clicked, this, [this, entry] {
            switch (entry.action) {
            case HelpMenuEntry::Action::changelog:
                if (m_actions.showChangelog) {
                    m_actions.showChangelog();
                }
                break;
            case HelpMenuEntry::Action::about:
                if (m_actions.showAbout) {
                    m_actions.showAbout();
                }
                break;
            case HelpMenuEntry::Action::link:
                if (m_actions.openLink) {
                    m_actions.openLink(entry.address);
                }
                break;
            }
        });
        columnLayout->addWidget(row);
        m_rows.push_back(row);
    }

    auto* scroll = new QScrollArea(this);
    // The scroll area takes ownership of the column, which was created without a parent.
    scroll->setWidget(m_column);
    // Lets the column fill the viewport's width; vertical scrolling starts when the rows need more
    // height than the menu was given.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns this property on for the widget it receives. Left on,
    // the column would paint over the panel drawn in paintEvent().
    m_column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setFixedWidth(menuWidth);
}

QSize HelpMenu::sizeHint() const
{
    // Asks the column and not the scroll area, whose own hint is capped and could make the menu
    // scroll although there is room for its rows.
    return {menuWidth, m_column->sizeHint().height()};
}

void HelpMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    panelDecoration().paint(painter, QRectF(rect()));
}

} // namespace qrw
