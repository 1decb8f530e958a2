#pragma once

#include "app_style.h"
#include "ndi_timecode.h"
#include "state_holder.h"

#include <QLabel>

#include <optional>

namespace qrw {

// What the timecode strip shows before the first timecode and while hidden.
inline const QString timecodeNone = QStringLiteral("--:--:--:---");

// The monospaced style at weight 100 and size 35.
TextStyle timecodeStyle();

// The latest timecode of the live frames as local HH:mm:ss.SSS in large
// digits, "--:--:--:---" before the first. UI thread.
class TimecodeText : public QLabel {
    Q_OBJECT
public:
    explicit TimecodeText(StateHolder<std::optional<NdiTimecode>>& timecode, QWidget* parent = nullptr);

private:
    void show(const std::optional<NdiTimecode>& timecode);

    StateWatch m_watch;
};

// "--:--:--:---" in the timecode style, so the fading strip keeps its height
// and look. UI thread.
class TimecodePlaceholder : public QLabel {
    Q_OBJECT
public:
    explicit TimecodePlaceholder(QWidget* parent = nullptr);
};

} // namespace qrw
