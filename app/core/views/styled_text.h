#pragma once

#include "app_style.h"

#include <QString>
#include <QTextCharFormat>

#include <utility>
#include <vector>

class QTextCursor;

namespace qrw {

// One piece of a styled text: its characters and the style they are shown in.
struct StyledRun {
    QString text;
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
};

// A text as runs. It reaches a document as plain characters with a format
// per run, never through markup, so texts from outside (log messages, a
// source's metadata) show exactly as they are.
using StyledText = std::vector<StyledRun>;

QString plainText(const StyledText& text);

QTextCharFormat charFormat(const TextStyle& style);

// Puts styled texts into documents: neighbouring runs of one style go in as
// one piece, and the character format of each style is made once, so a
// writer kept across many texts costs one insertion per change of colour.
class StyledTextWriter {
public:
    // Inserts the runs at the cursor; a line break starts a new block.
    void insert(QTextCursor& cursor, const StyledText& text);

private:
    const QTextCharFormat& formatOf(const TextStyle& style);

    std::vector<std::pair<TextStyle, QTextCharFormat>> m_formats;
};

// One text with a writer of its own.
void insertStyledText(QTextCursor& cursor, const StyledText& text);

} // namespace qrw
