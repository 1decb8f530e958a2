#pragma once

#include "icons.h"

// The glyphs of the help menu, the about dialog and the document dialogs.
namespace qrw::helpIcons {

inline constexpr IconGlyph changelog{"changelog", iconFamily::regular, 62591};
inline constexpr IconGlyph documentation{"documentation", iconFamily::regular, 58674};
inline constexpr IconGlyph forum{"forum", iconFamily::regular, 62089};
inline constexpr IconGlyph homepage{"homepage", iconFamily::regular, 62555};
inline constexpr IconGlyph privacyPolicy{"privacyPolicy", iconFamily::regular, 59280};
inline constexpr IconGlyph eula{"eula", iconFamily::regular, 58610};
inline constexpr IconGlyph licenses{"licenses", iconFamily::regular, 62079};

} // namespace qrw::helpIcons
