#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace qrw {

class ProgressRing;

// The dialog in which the user picks the NDI source to show, or stops the
// current one. It starts a search after its first frame and lists the
// sources found so far, most similar to the search text first; a choice
// names the source by its place in discovery order, so the source opened is
// the one the button shows. Source names are shown as plain text.
//
// A network may list a hundred thousand sources: only the rows in sight
// have a button, a few reused as the list scrolls, and a discovery update
// that changes nothing in sight touches no widget. UI thread.
class SourceSelectorDialog : public QWidget {
    Q_OBJECT
public:
    // What the dialog reads of the capture engine.
    struct Sources {
        // The names of the latest discovery, in discovery order.
        std::function<std::vector<std::string>()> names;
        // One search: `onChange` after every new list, `done` when it has ended.
        std::function<void(std::function<void()> onChange, std::function<void()> done)> search;
    };
    using OnChoose = std::function<void(bool stop, std::optional<int> ndiIndex)>;

    static constexpr int kBoxWidth = 316;
    static constexpr int kBoxHeight = 500;
    static constexpr int kListWidth = 300;

    SourceSelectorDialog(Sources sources, OnChoose onChoose, std::function<void()> close, QWidget* parent = nullptr);

    void refreshSources();
    bool isSearching() const { return m_searching; }
    // The names of the buttons, top to bottom; empty while a status text shows.
    std::vector<QString> shownNames() const;
    QString statusText() const;
    QLineEdit& searchField() { return *m_search; }
    // The source box's sideways scroll bar, along its top edge.
    QScrollBar& sidewaysScrollBar() { return *m_sideways; }
    // Presses the list's button at that row.
    void chooseRow(int row);
    void stop();
    // Buttons made since the dialog was created: a few, however long the list.
    int buttonsCreated() const { return m_buttonsCreated; }
    // The list's buttons in sight, top to bottom.
    std::vector<QPushButton*> visibleButtons() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void placeButtons();
    QPushButton* buttonAt(std::size_t slot);

    Sources m_sources;
    OnChoose m_onChoose;
    std::function<void()> m_close;
    bool m_searching = false;
    bool m_refreshScheduled = false;
    std::vector<std::size_t> m_order;
    std::vector<std::string> m_rawNames;
    std::vector<QString> m_names;
    // The similarity forms of the first names, filled when a search needs them.
    std::vector<QString> m_forms;
    QString m_orderedFor;
    QLineEdit* m_search;
    ProgressRing* m_ring;
    QLabel* m_status;
    QWidget* m_listArea;
    QScrollArea* m_scroll;
    QScrollBar* m_sideways = nullptr;
    // The reusable buttons, and the list position each one shows (or none).
    std::vector<QPushButton*> m_buttons;
    std::vector<std::optional<std::size_t>> m_buttonRows;
    int m_buttonsCreated = 0;
    int m_rowPitch = 0;
    bool m_placeScheduled = false;
};

} // namespace qrw
