#pragma once

#include <QWidget>

class QTimer;

namespace qrw {

// A small spinning ring that says work is going on; it spins while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameter, int stroke, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_stroke;
    QColor m_color;
    int m_angle = 0;
    QTimer* m_timer;
};

} // namespace qrw
