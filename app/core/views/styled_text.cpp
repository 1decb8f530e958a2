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

void insertStyledText(QTextCursor& cursor, const StyledText& text)
{
    // Neighbouring runs mostly share a style; their format is made once.
    const TextStyle* last = nullptr;
    QTextCharFormat format;
    for (const StyledRun& run : text) {
        if (last == nullptr || !(run.style == *last)) {
            format = charFormat(run.style);
            last = &run.style;
        }
        cursor.insertText(run.text, format);
    }
}

} // namespace qrw
