#pragma once

#include "metadata_state.h"
#include "styled_text.h"

#include <QWidget>

class QTextEdit;

namespace qrw {

// The source's latest metadata as indented, coloured XML in a box 300 px
// high. Every change of the metadata state is read afresh, straight into
// its text, keeping no nodes; a text that cannot be parsed is logged and
// reported, and leaves the box empty until the next one. The text goes in as character runs, so markup in it is
// shown, never interpreted. UI thread.
class MetadataXmlView : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxHeight = 300;
    static constexpr int padding = 8;
    // Bytes of text the box lays out; the rest of a longer message is
    // counted in a closing line. Some hundreds of lines, far more than a
    // sender's description holds, and laid out in a few milliseconds.
    static constexpr std::size_t shownBytesLimit = 8 * 1024;

    explicit MetadataXmlView(MetadataState& state, QWidget* parent = nullptr);

    // What the box shows now.
    const StyledText& shownText() const { return m_shown; }
    QTextEdit& textView() { return *m_text; }

    // Monospaced, size 15.
    static TextStyle baseStyle();

private:
    void show(const XMLMetadata& metadata);

    QTextEdit* m_text;
    StyledText m_shown;
    StateWatch m_watch;
};

} // namespace qrw
