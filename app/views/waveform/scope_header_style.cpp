/*
 * Scales a scope header by passing every 1:1 size through one rounding function, so the dropdown
 * and the button agree. headerScale picks the factor, the two styling functions apply it, and
 * headerDropdownLookDiffers tells beforehand whether a new factor changes any rounded size of the
 * dropdown.
 */
#include "scope_header_style.h"

#include "app_style.h"
#include "icon_button.h"

#include <QComboBox>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

// The padding of the shared dropdown's style sheet.
constexpr int kComboPaddingY = 4;
// Both paddings must equal those written in the base sheet: styleHeaderDropdown finds them by
// exact text, and a mismatch would leave the padding unscaled.
constexpr int kComboPaddingX = 12;

} // namespace

int scaledHeaderSize(int size, double scale)
{
    return std::max(1, static_cast<int>(std::lround(size * scale)));
}

double headerScale(int textSize, double tileScale)
{
    // Were the least size 9, text of 12 would stop shrinking at 0.75, even in a tile at 0.5. A
    // text size of zero must not be passed.
    return std::max(tileScale, static_cast<double>(kLeastTextPixelSize) / static_cast<double>(textSize));
}

void styleHeaderDropdown(QComboBox& combo, const QString& baseSheet, int textSize, double scale)
{
    const TextStyle text = textBody().withSize(scaledHeaderSize(textSize, scale));
    combo.setFont(text.font());
    QString sheet = baseSheet;
    sheet.replace(textThin().css(), text.css());
    sheet.replace(QStringLiteral("padding: %1px %2px").arg(kComboPaddingY).arg(kComboPaddingX),
                  QStringLiteral("padding: %1px %2px")
                      .arg(scaledHeaderSize(kComboPaddingY, scale))
                      .arg(scaledHeaderSize(kComboPaddingX, scale)));
    sheet.replace(QStringLiteral("border-radius: %1px").arg(kRadiusLarge),
                  QStringLiteral("border-radius: %1px").arg(scaledHeaderSize(kRadiusLarge, scale)));
    combo.setStyleSheet(sheet + QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

bool headerDropdownLookDiffers(int textSize, double from, double to)
{
    // These must stay the sizes that styleHeaderDropdown scales, or a change goes unnoticed. A
    // padding of 12 stays 12 at 1.04 but becomes 13 at 1.05.
    const int sizes[] = {textSize, kComboPaddingX, kComboPaddingY, kRadiusLarge};
    return std::any_of(std::begin(sizes), std::end(sizes),
                       [from, to](int size) { return scaledHeaderSize(size, from) != scaledHeaderSize(size, to); });
}

void scaleHeaderButton(IconButton& button, int buttonSize, int iconSize, double scale)
{
    IconButtonStyle style = iconButtonStyle();
    style.size = scaledHeaderSize(buttonSize, scale);
    style.radius = scaledHeaderSize(kRadiusSmall, scale);
    button.setButtonStyle(style);
    button.setIconPixelSize(scaledHeaderSize(iconSize, scale));
}

} // namespace qrw
