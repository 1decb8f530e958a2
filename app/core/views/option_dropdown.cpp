#include "option_dropdown.h"

#include "app_style.h"

namespace qrw {

namespace {
constexpr int dropdownPadding = 8;
} // namespace

void styleOptionDropdown(QComboBox& combo, QHBoxLayout& padding, bool dense)
{
    const int margin = dense ? 0 : dropdownPadding;
    padding.setContentsMargins(margin, margin, margin, margin);
    combo.setFont(textThin().font());
    combo.setStyleSheet(QStringLiteral("QComboBox { background-color: %1; border: none; border-radius: %2px;"
                                       " padding: 4px 12px; %3 }"
                                       "QComboBox QAbstractItemView { background-color: %1; border-radius: %2px;"
                                       " selection-background-color: %4; %3 }")
                            .arg(colorBar.name())
                            .arg(radiusLarge)
                            .arg(textThin().css())
                            .arg(colorFocus.name()));
}

} // namespace qrw
