#pragma once

#include <QString>

class QComboBox;

namespace qrw {

class IconButton;

// The look of a scope tile's header drawn at a scale, shared by the waveform
// slots and the square scope: the kind dropdown's text, padding and corners
// and the options button grow and shrink together. UI thread.

// A size of the header at `scale`, never below 1 px.
int scaledHeaderSize(int size, double scale);

// The scale a header whose text is `textSize` at 1:1 is drawn at inside a
// tile drawn at `tileScale`: the tile's, but never so small that the text
// falls below the theme's least size.
double headerScale(int textSize, double tileScale);

// The shared dropdown's look (`baseSheet`, its own style sheet) with the
// header's item text at `textSize`, everything scaled; its list opens below
// the header, where the style would open it over the dropdown and the entries
// above the current one fall outside the tile.
void styleHeaderDropdown(QComboBox& combo, const QString& baseSheet, int textSize, double scale);

// Whether the dropdown's look differs between the two scales: a new style
// sheet re-polishes the combo, so it is set only then.
bool headerDropdownLookDiffers(int textSize, double from, double to);

// The options button of `buttonSize` with its icon of `iconSize`, at `scale`.
void scaleHeaderButton(IconButton& button, int buttonSize, int iconSize, double scale);

} // namespace qrw
