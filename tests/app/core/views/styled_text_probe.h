#pragma once

#include <QColor>
#include <QTextCursor>
#include <QTextDocument>

namespace qrw::test {

// The colour of the character at `position` as the document holds it.
inline QColor styledColorAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // A cursor's format is the one of the character before it.
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

} // namespace qrw::test
