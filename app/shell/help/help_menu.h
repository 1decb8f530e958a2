#pragma once

#include "icons.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qrw {

class ListTileButton;

// One entry of the help menu.
struct HelpMenuEntry {
    enum class Action { changelog, link, about };

    QString text;
    std::optional<IconGlyph> icon;
    Action action = Action::link;
    // The page a link entry opens, also its tooltip.
    QString address;
    // Shown at once while hovered; none shows no tooltip.
    std::optional<QString> tooltip;
};

// The six entries, top to bottom.
std::vector<HelpMenuEntry> helpMenuEntries();

// The small menu under the help button: changelog, the product's outside
// pages, the NDI web site and the about dialog. Choosing an entry leaves the
// menu open. UI thread.
class HelpMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 210;

    struct Actions {
        std::function<void()> showChangelog;
        std::function<void()> showAbout;
        std::function<void(const QString& address)> openLink;
    };

    explicit HelpMenu(Actions actions, QWidget* parent = nullptr);

    // The entries' rows, top to bottom.
    const std::vector<ListTileButton*>& rows() const { return m_rows; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Actions m_actions;
    std::vector<ListTileButton*> m_rows;
    QWidget* m_column;
};

} // namespace qrw
