#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace qrw {

// An indeterminate progress bar: a segment that runs along a faint track.
// Animates only while visible. UI thread.
class LinearProgressIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 2;

    explicit LinearProgressIndicator(QColor color = Qt::white, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer m_tick;
    double m_phase = 0.0;
};

} // namespace qrw
