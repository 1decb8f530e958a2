#pragma once

#include <QPainter>
#include <QWidget>

#include <optional>
#include <utility>

namespace qrw {

// A canvas layer drawn by a painter object: `paint(QPainter&, QSizeF)` draws,
// `shouldRepaint(previous)` decides whether a new painter asks for a repaint.
// The layer is clipped to its bounds and lets the mouse through. UI thread.
template <typename Painter>
class PainterLayer : public QWidget {
public:
    PainterLayer(QSize size, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Returns whether the layer asked for a repaint.
    bool setPainter(Painter painter)
    {
        const bool repaint = !m_painter || painter.shouldRepaint(*m_painter);
        m_painter = std::move(painter);
        if (repaint) {
            update();
        }
        return repaint;
    }

    const std::optional<Painter>& painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_painter) {
            QPainter painter(this);
            m_painter->paint(painter, QSizeF(size()));
        }
    }

private:
    std::optional<Painter> m_painter;
};

} // namespace qrw
