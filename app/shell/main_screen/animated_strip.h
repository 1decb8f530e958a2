#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

namespace qrw {

// Every switchable strip and panel of the main screen animates its size
// (never its opacity) over this time, on sizeAnimationCurve().
inline constexpr std::chrono::milliseconds kStripAnimationDuration{200};

// The height a layout would give the widget at that width: its height for
// the width, else its size hint, within its minimum and maximum.
int naturalHeight(const QWidget& widget, int width);

// How a strip holds its content.
struct StripShape {
    // The width the content keeps whatever the strip's width; 0: the content
    // follows the strip's width, which its parent gives.
    int contentWidth = 0;
    // The height the content keeps; 0: the content's own height.
    int contentHeight = 0;
    // The strip's width grows from 0 to contentWidth as it shows.
    bool animatesWidth = false;
    // Centred content is cut evenly at top and bottom while the strip is
    // lower than it; otherwise only at the bottom.
    bool centred = false;
};

// A strip that grows to its content's size while shown and shrinks to
// nothing while hidden, keeping the content at full size and clipping it
// rather than squeezing it. A change of the flag mid-way animates on from
// the current size.
//
// A hidden strip never holds the keyboard focus: as it starts to hide, a
// focus inside it moves to the focus fallback, and its content can take no
// focus (disabled while it shrinks, invisible once hidden), so Tab never
// enters it. UI thread.
class AnimatedStrip : public QWidget {
    Q_OBJECT
public:
    // content may be null: an empty box of contentHeight.
    AnimatedStrip(QWidget* content, StripShape shape, bool shown, QWidget* parent = nullptr);

    void setShown(bool shown);
    // A new contentWidth, for a strip whose space narrows with the window.
    void setContentWidth(int width);
    bool isShown() const { return m_shown; }
    // 0 hidden to 1 shown; the curve's output.
    double progress() const { return m_progress; }
    QWidget* content() const { return m_content; }
    // Where the focus goes when it has to leave the strip.
    void setFocusFallback(QWidget* fallback) { m_focusFallback = fallback; }
    // The running size animation, for tests that drive its clock.
    QVariantAnimation& animation() { return m_animation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The strip's size hint changed.
    void extentChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setProgress(double progress);
    void followContent();
    int fullHeight() const;
    void placeContent();
    void releaseFocus();
    void applyReachability();

    QPointer<QWidget> m_content;
    StripShape m_shape;
    bool m_shown;
    double m_progress;
    QVariantAnimation m_animation;
    QPointer<QWidget> m_focusFallback;
};

} // namespace qrw
