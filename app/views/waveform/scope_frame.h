#pragma once

#include <QImage>
#include <QWidget>

namespace qrw {

// The frame around each waveform tile and the square-scope panel: a dark
// panel with the shared small corner radius, holding its child 1 px inside
// every edge. It lies under every repaint of the scope inside, so only its
// corners are drawn with anti-aliasing, once, and kept as an image.
// UI thread.
class ScopeFrame : public QWidget {
public:
    static constexpr int inset = 1;

    // Takes ownership of `child`.
    explicit ScopeFrame(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child;
    QImage m_corners;
};

} // namespace qrw
