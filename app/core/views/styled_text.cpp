/*
 * Writes styled runs into a document through a cursor, joining neighbours of equal style into one
 * insertion and reusing the character format made for a style.
 */
#include "styled_text.h"

#include <QTextCursor>

namespace qrw {

QString plainText(const StyledText& text)
{
    QString plain;
    for (const StyledRun& run : text) {
        plain += run.text;
    }
    return plain;
}

QTextCharFormat charFormat(const TextStyle& style)
{
    QTextCharFormat format;
    // Only family, size and weight: the style leaves the rest to the document.
    format.setFont(style.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    format.setForeground(style.color);
    return format;
}

// Searches the formats made so far and adds one on a miss. Use the reference before the next call,
// which may grow m_formats.
const QTextCharFormat& StyledTextWriter::formatOf(const TextStyle& style)
{
    for (const auto& [known, format] : m_formats) {
        if (known == style) {
            return format;
        }
    }
    m_formats.emplace_back(style, charFormat(style));
    return m_formats.back().second;
}

void StyledTextWriter::insert(QTextCursor& cursor, const StyledText& text)
{
    QString piece;
    const TextStyle* style = nullptr;
    for (const StyledRun& run : text) {
        // A style change flushes the text gathered so far: "ab" and "c" in one style, then "d" in
        // another, make two insertions, "abc" and "d".
        if (style != nullptr && !(run.style == *style)) {
            cursor.insertText(piece, formatOf(*style));
            piece.clear();
        }
        piece += run.text;
        style = &run.style;
    }
    // The last group has no style change after it to flush it.
    if (style != nullptr && !piece.isEmpty()) {
        cursor.insertText(piece, formatOf(*style));
    }
}

void insertStyledText(QTextCursor& cursor, const StyledText& text)
{
    StyledTextWriter().insert(cursor, text);
}

} // namespace qrw
