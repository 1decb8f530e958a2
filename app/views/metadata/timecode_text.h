#pragma once

#include "app_style.h"
#include "ndi_timecode.h"
#include "signal_watch.h"
#include "state_holder.h"

#include <QLabel>

#include <optional>

namespace qrw {

// What the timecode strip shows before the first timecode and while hidden.
inline const QString timecodeNone = QStringLiteral("--:--:--:---");

// The monospaced style at weight 100 and size 35.
TextStyle timecodeStyle();

// The latest timecode of the live frames as local HH:mm:ss.SSS in large
// digits, "--:--:--:---" before the first. While the picture is marked as
// old (its source stopped or silent) the digits are dimmed as the picture is
// and the picture's label stands beside them. UI thread.
class TimecodeText : public QLabel {
    Q_OBJECT
public:
    TimecodeText(StateHolder<std::optional<NdiTimecode>>& timecode, StateHolder<SignalState>& signal,
                 QWidget* parent = nullptr);

    // The label beside the digits: "No signal", "Source stopped"; empty while live.
    QString staleText() const { return m_staleText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const std::optional<NdiTimecode>& timecode);
    void mark(SignalState state);

    QString m_staleText;
    StateWatch m_watch;
    StateWatch m_signalWatch;
};

// "--:--:--:---" in the timecode style, so the fading strip keeps its height
// and look. UI thread.
class TimecodePlaceholder : public QLabel {
    Q_OBJECT
public:
    explicit TimecodePlaceholder(QWidget* parent = nullptr);
};

} // namespace qrw
