#pragma once

#include <QString>

#include <array>
#include <string_view>

// Every icon the application draws: a code point of one of the icon fonts.
// The Fluent fonts' code points are those the views are designed with; the
// Material Icons font installed here numbers its glyphs differently, so its
// entries are chosen by meaning.
namespace qrw {

struct IconGlyph {
    std::string_view name;
    QStringView family;
    char32_t codePoint = 0;

    // The glyph as text, for labels and painters.
    QString text() const { return QString::fromUcs4(&codePoint, 1); }
};

namespace iconFamily {
inline constexpr QStringView regular = u"FluentSystemIcons-Regular";
inline constexpr QStringView filled = u"FluentSystemIcons-Filled";
inline constexpr QStringView material = u"MaterialIcons";
} // namespace iconFamily

namespace icons {
inline constexpr IconGlyph video{"video", iconFamily::regular, 63565};
inline constexpr IconGlyph maximize{"maximize", iconFamily::regular, 62771};
inline constexpr IconGlyph help{"help", iconFamily::regular, 63033};
inline constexpr IconGlyph refreshSources{"refreshSources", iconFamily::regular, 0xF140};
inline constexpr IconGlyph addFolder{"addFolder", iconFamily::regular, 62493};
// A stills folder with a name of its own (a person) and one named by its date.
inline constexpr IconGlyph namedFolder{"namedFolder", iconFamily::regular, 62909};
inline constexpr IconGlyph dateFolder{"dateFolder", iconFamily::regular, 983684};
inline constexpr IconGlyph about{"about", iconFamily::regular, 62628};
inline constexpr IconGlyph selectGpu{"selectGpu", iconFamily::regular, 61680};
inline constexpr IconGlyph keyboardShortcuts{"keyboardShortcuts", iconFamily::regular, 62649};
inline constexpr IconGlyph splitHorizontal{"splitHorizontal", iconFamily::regular, 60250};
inline constexpr IconGlyph add{"add", iconFamily::filled, 61706};
inline constexpr IconGlyph fitWidth{"fitWidth", iconFamily::filled, 0xE13E};
inline constexpr IconGlyph fitHeight{"fitHeight", iconFamily::filled, 0xE13C};
inline constexpr IconGlyph search{"search", iconFamily::regular, 0xF690};
// The options of a scope tile: the waveform slots and the square scope.
inline constexpr IconGlyph scopeOptions{"scopeOptions", iconFamily::regular, 0xF588};
// Material Icons, by meaning.
inline constexpr IconGlyph minimize{"minimize", iconFamily::material, 0xE931};
inline constexpr IconGlyph close{"close", iconFamily::material, 0xE5CD};
inline constexpr IconGlyph toolbarCollapse{"toolbarCollapse", iconFamily::material, 0xE5CB};
inline constexpr IconGlyph toolbarExpand{"toolbarExpand", iconFamily::material, 0xE5CC};
inline constexpr IconGlyph openFolder{"openFolder", iconFamily::material, 0xE2C8};
// The mark of the chosen row of a list.
inline constexpr IconGlyph check{"check", iconFamily::material, 0xE5CA};
} // namespace icons

inline constexpr std::array iconTable{
    icons::video,
    icons::maximize,
    icons::help,
    icons::refreshSources,
    icons::addFolder,
    icons::namedFolder,
    icons::dateFolder,
    icons::about,
    icons::selectGpu,
    icons::keyboardShortcuts,
    icons::splitHorizontal,
    icons::add,
    icons::fitWidth,
    icons::fitHeight,
    icons::minimize,
    icons::close,
    icons::toolbarCollapse,
    icons::toolbarExpand,
    icons::openFolder,
    icons::search,
    icons::scopeOptions,
    icons::check,
};

} // namespace qrw
