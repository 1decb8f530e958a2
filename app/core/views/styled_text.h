#pragma once

#include "app_style.h"

#include <QString>
#include <QTextCharFormat>

#include <vector>

class QTextCursor;

namespace qrw {

// One piece of a styled text: its characters and the style they are shown in.
struct StyledRun {
    QString text;
    TextStyle style;

    bool operator==(const StyledRun&) const = default;
};

// A text as runs. It is put into a document run by run as plain characters
// with their character format, never through markup, so texts from outside
// (log messages, a source's metadata) show exactly as they are.
using StyledText = std::vector<StyledRun>;

QString plainText(const StyledText& text);

QTextCharFormat charFormat(const TextStyle& style);

// Inserts the runs at the cursor; a line break starts a new block.
void insertStyledText(QTextCursor& cursor, const StyledText& text);

} // namespace qrw
