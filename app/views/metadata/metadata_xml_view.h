#pragma once

#include "metadata_state.h"
#include "styled_text.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>

class QTextEdit;

namespace qrw {

// The source's latest metadata as indented, coloured XML in a box 300 px
// high. Every change of the metadata state is read afresh, straight into
// its text, keeping no nodes: a short message at once, a long one on the
// application's pool, so the UI thread only lays out its first part. A text
// that cannot be parsed is logged and reported, and leaves the box empty
// until the next one. The text goes in as character runs, so markup in it is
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

    // Messages up to this size are read on the UI thread, in about a
    // millisecond; longer ones on the pool.
    static constexpr std::size_t synchronousBytesLimit = 64 * 1024;

    explicit MetadataXmlView(MetadataState& state, QWidget* parent = nullptr);

    // How many texts the box has shown, so a caller can wait for a long one.
    int shownCount() const { return m_shownCount; }

    // What the box shows now.
    const StyledText& shownText() const { return m_shown; }
    QTextEdit& textView() { return *m_text; }

    // Monospaced, size 15.
    static TextStyle baseStyle();

private:
    struct ReadResult;
    static ReadResult readText(const std::string& message, const TextStyle& style);
    void show(const XMLMetadata& metadata);
    void showResult(ReadResult result);

    QTextEdit* m_text;
    StyledText m_shown;
    std::uint64_t m_generation = 0;
    int m_shownCount = 0;
    StateWatch m_watch;
};

} // namespace qrw
