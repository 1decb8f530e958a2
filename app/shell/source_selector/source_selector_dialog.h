#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollBar;
class QVBoxLayout;

namespace qrw {

class ProgressRing;

// The dialog in which the user picks the NDI source to show, or stops the
// current one. It starts a search after its first frame and lists the
// sources found so far, most similar to the search text first; a choice
// names the source by its place in discovery order, so the source opened is
// the one the button shows. Source names are shown as plain text. UI thread.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    Sources m_sources;
    OnChoose m_onChoose;
    std::function<void()> m_close;
    bool m_searching = false;
    bool m_refreshScheduled = false;
    std::vector<std::size_t> m_order;
    std::vector<QString> m_names;
    QLineEdit* m_search;
    ProgressRing* m_ring;
    QLabel* m_status;
    QWidget* m_listArea;
    QVBoxLayout* m_list;
    QScrollBar* m_sideways = nullptr;
};

} // namespace qrw
