#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace qrw {

// The vectorscope scale from 0.5 to 5.0 in 9 steps. A move of the thumb
// reports the snapped value only when it differs from the value shown; a
// double click resets. While dragging, a bubble over the thumb shows the
// label. A value outside the range shows at the nearer end. UI thread.
class VectorscopeScaleSlider : public QWidget {
public:
    static constexpr double minimum = 0.5;
    static constexpr double maximum = 5.0;
    static constexpr int divisions = 9;
    static constexpr double step = (maximum - minimum) / divisions;

    using Changed = std::function<void(double value)>;

    VectorscopeScaleSlider(double value, Changed onChanged, QString label, std::function<void()> onReset,
                           QWidget* parent = nullptr);

    // The value at the normalised position t (0 to 1), snapped to a division.
    static double valueAt(double t);
    // The division a value shows at, kept to the range.
    static int divisionOf(double value);

    // What the settings hold now; moves the thumb without reporting.
    void setValue(double value, QString label);
    double value() const { return m_value; }
    QString label() const { return m_label; }
    QSlider& slider() { return *m_slider; }
    // The bubble shown while dragging.
    QLabel& indicator() { return *m_indicator; }

    // What a move of the thumb to t does.
    void moveTo(double t);
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeIndicator();

    double m_value;
    Changed m_onChanged;
    QString m_label;
    std::function<void()> m_onReset;
    QSlider* m_slider;
    QLabel* m_indicator;
};

} // namespace qrw
