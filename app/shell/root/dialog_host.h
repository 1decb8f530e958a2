#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qrw {

// Stands for the root navigator: shows dialogs over the window on a dimmed
// barrier, the newest on top, and popups anchored to a control on a barrier
// that does not dim. The dim lies under the topmost dialog, over everything
// below it. Escape or a click on the barrier closes the top dialog or popup;
// any one can be closed by its own id, whatever lies above it. Each one's
// on-closed action runs once, after it has been removed. Covers its parent
// while a dialog is open. UI thread.
class DialogHost : public QWidget {
    Q_OBJECT
public:
    using DialogId = int;
    static constexpr DialogId noDialog = 0;

    explicit DialogHost(QWidget* parent);

    // Shows the content as the new top dialog; the host owns it.
    DialogId open(QWidget* content, std::function<void()> onClosed = {});
    // Shows the content as the new top popup, its top-left corner at
    // `topLeft` of this host (moved in where it would stick out); the host
    // owns it.
    DialogId openPopup(QWidget* content, QPoint topLeft, std::function<void()> onClosed = {});
    // Closes that dialog; false when it is not open.
    bool close(DialogId id);
    // Closes the top dialog, as the barrier and Escape do.
    bool closeTop();

    bool isOpen(DialogId id) const;
    int count() const { return static_cast<int>(m_dialogs.size()); }
    QWidget* topContent() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Dialog {
        DialogId id;
        QWidget* content;
        std::function<void()> onClosed;
        // Set for a popup.
        std::optional<QPoint> anchor;
    };

    DialogId present(Dialog dialog);
    void layoutDialogs();
    void followParent();
    void placeDim();

    std::vector<Dialog> m_dialogs;
    QWidget* m_dim;
    DialogId m_nextId = 1;
};

} // namespace qrw
