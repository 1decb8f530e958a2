/*
 * Builds a styled label, owned by the parent widget if one is given.
 */
#include "plain_text_label.h"

namespace qrw {

QLabel* plainTextLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so markup in it is never interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
    return label;
}

} // namespace qrw
