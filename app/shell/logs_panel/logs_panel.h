#pragma once

#include "app_events.h"
#include "handler_list.h"
#include "styled_text.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QPlainTextEdit;

namespace qrw {

class AppLogger;
class ClosablePanel;
class OpenFolderButton;

// The logs side panel, 500 px wide: the title "Logs" with a button that
// opens the log folder once the logger knows it, over a box of 600 px (less
// where the panel is given less height, so its end stays in sight) with every
// entry the logger keeps, coloured by level and category, newest at the
// bottom, selectable with the mouse. After its first pass of the event loop
// it rebuilds the text of all kept entries on every log entry, also while
// hidden, and brings the box to that text by its difference from the one
// shown: entries trimmed from the front go, new ones are appended, anything
// else replaces the whole text. So a rebuild costs the runs of the entries,
// not the layout of all their lines, and a selection survives new entries.
// A view at its end stays at its end, one the user scrolled up stays where
// it is. The entries go in as character runs, so markup in a message is
// shown, not interpreted. UI thread.
class LogsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 500;
    static constexpr int bodyHeight = 600;

    LogsPanel(AppLogger& logger, AppEvents& events, std::function<void()> onClose, QWidget* parent = nullptr);
    ~LogsPanel() override;

    // Reads the logger's entries and folder again.
    void rebuild();

    ClosablePanel& panel() { return *m_panel; }
    QPlainTextEdit& body() { return *m_body; }
    // Null while the logger has no folder.
    OpenFolderButton* folderButton() const { return m_folderButton; }
    bool isSubscribed() const { return m_subscription.has_value(); }

private:
    void subscribe();
    void rebuildHeader();
    void rebuildBody();
    void keepEnd();
    // Whether the last entry is in sight at the bottom, however the view got there.
    bool showsEnd() const;
    void replaceBody(const std::vector<StyledText>& pieces);

    AppLogger& m_logger;
    AppEvents& m_events;
    ClosablePanel* m_panel;
    QHBoxLayout* m_header;
    OpenFolderButton* m_folderButton = nullptr;
    QPlainTextEdit* m_body;
    StyledTextWriter m_writer;
    // What the box holds: each entry's runs and its length in the document.
    std::vector<StyledText> m_shownPieces;
    std::vector<int> m_shownLengths;
    std::optional<HandlerId> m_subscription;
    // Whether the view is at its end; only the user's scrolling changes it.
    bool m_followEnd = true;
    bool m_placing = false;
};

} // namespace qrw
