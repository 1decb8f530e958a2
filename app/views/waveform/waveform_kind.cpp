/*
 * Translates the settings of a waveform slot into what the drawing code needs: a kind, that kind's
 * options, the matching geometry enums and a pair of texture slots. The slot leads to a kind and
 * the kind leads to everything else. Lookups answer bad input with a default, and only the
 * explicit slot check throws.
 */
#include "waveform_kind.h"

#include "app_errors.h"
#include "texture_registry.h"

#include <string>

namespace qrw {

namespace {

bool isWaveformSlot(int slot)
{
    return slot >= 0 && slot < static_cast<int>(AppSettings::kWaveformSlots);
}

} // namespace

void checkWaveformSlot(int slot)
{
    if (!isWaveformSlot(slot)) {
        throw ArgumentError("Invalid waveform slot " + std::to_string(slot));
    }
}

ScopeTypes waveformKindOfSlot(const AppSettings& settings, int slot)
{
    // The range is tested before the cast, since a negative slot would become a huge index.
    return isWaveformSlot(slot) ? settings.scopeLayout[static_cast<std::size_t>(slot)] : ScopeTypes::luma;
}

WaveformKindOptions waveformKindOptions(const AppSettings& settings, ScopeTypes kind)
{
    // The kind's numeric value is its index into the per-kind settings, so the enum's order and
    // those arrays must stay in step.
    const auto index = static_cast<std::size_t>(kind);
    if (index >= AppSettings::kScopeKinds) {
        return {};
    }
    return {settings.linesEnabled[index], settings.scaleEnabled[index], settings.scaleTypes[index]};
}

geometry::WaveformKind geometryKind(ScopeTypes kind)
{
    switch (kind) {
    case ScopeTypes::luma:
        return geometry::WaveformKind::luma;
    case ScopeTypes::rgbOverlayed:
        return geometry::WaveformKind::rgbOverlayed;
    case ScopeTypes::rgbParade:
        return geometry::WaveformKind::rgbParade;
    case ScopeTypes::yuvParade:
        return geometry::WaveformKind::yuvParade;
    case ScopeTypes::rgbBlackLevel:
        return geometry::WaveformKind::rgbBlackLevel;
    }
    // Reached only by a value that matches no enumerator, which is then drawn as luma.
    return geometry::WaveformKind::luma;
}

geometry::WaveformScale geometryScale(WFScaleTypes scale)
{
    return scale == WFScaleTypes::bits ? geometry::WaveformScale::bits : geometry::WaveformScale::percentage;
}

WaveformGraticuleInput waveformGraticuleInput(const AppSettings& settings, int slot, double canvasWidth)
{
    // An invalid slot does not throw here: it gets luma's graticule with luma's own options.
    const ScopeTypes kind = waveformKindOfSlot(settings, slot);
    const WaveformKindOptions options = waveformKindOptions(settings, kind);
    return {geometryKind(kind), geometryScale(options.scale), options.lines, options.labels, canvasWidth};
}

WaveformTextureSlots waveformTextureSlots(ScopeTypes kind)
{
    // A still image sits one slot after its live one, so the registry's numbering must leave that
    // next slot free for each kind.
    switch (kind) {
    case ScopeTypes::luma:
        return {TextureRegistry::kLumaSlot, TextureRegistry::kLumaSlot + 1, false};
    case ScopeTypes::rgbOverlayed:
        return {TextureRegistry::kRgbOverlaySlot, TextureRegistry::kRgbOverlaySlot + 1, false};
    case ScopeTypes::rgbParade:
        return {TextureRegistry::kRgbParadeSlot, TextureRegistry::kRgbParadeSlot + 1, true};
    case ScopeTypes::yuvParade:
        return {TextureRegistry::kYuvParadeSlot, TextureRegistry::kYuvParadeSlot + 1, true};
    case ScopeTypes::rgbBlackLevel:
        return {TextureRegistry::kRgbBlackLevelSlot, TextureRegistry::kRgbBlackLevelSlot + 1, false};
    }
    return {TextureRegistry::kLumaSlot, TextureRegistry::kLumaSlot + 1, false};
}

} // namespace qrw
