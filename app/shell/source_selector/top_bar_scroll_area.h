#pragma once

#include <QScrollArea>

class QScrollBar;

namespace qrw {

// A scroll area whose sideways scroll bar lies along its top edge and always
// shows. The toolkit lays its own bar out at the bottom; that one stays
// hidden, and the top bar, in a margin above the viewport, follows its range
// and value both ways. UI thread.
class TopBarScrollArea : public QScrollArea {
public:
    explicit TopBarScrollArea(QWidget* parent = nullptr);

    QScrollBar& topBar() { return *m_topBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeTopBar();

    QScrollBar* m_topBar;
};

} // namespace qrw
