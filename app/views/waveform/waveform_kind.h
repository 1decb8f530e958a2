#pragma once

// What a waveform slot shows, read from the settings: its kind, that kind's
// options and the texture slots of its images. The per-kind options belong to
// the kind, so two slots showing one kind share them.

#include "app_settings.h"
#include "waveform_graticule.h"

namespace qrw {

// Raises ArgumentError for a slot outside 0 to 2.
void checkWaveformSlot(int slot);

// scopeLayout[slot]; luma for a slot outside 0 to 2.
ScopeTypes waveformKindOfSlot(const AppSettings& settings, int slot);

struct WaveformKindOptions {
    bool lines = true;
    bool labels = true;
    WFScaleTypes scale = WFScaleTypes::percentage;
    bool operator==(const WaveformKindOptions&) const = default;
};

// The kind's entries of linesEnabled, scaleEnabled and scaleTypes; the
// defaults for a value outside ScopeTypes.
WaveformKindOptions waveformKindOptions(const AppSettings& settings, ScopeTypes kind);

geometry::WaveformKind geometryKind(ScopeTypes kind);
geometry::WaveformScale geometryScale(WFScaleTypes scale);

// The graticule of waveform slot `slot` under these settings.
WaveformGraticuleInput waveformGraticuleInput(const AppSettings& settings, int slot,
                                              double canvasWidth = geometry::kWaveformCanvasWidth);

// The texture slots of a kind's images: the live one and the still one above it.
struct WaveformTextureSlots {
    int live = 0;
    int still = 0;
    bool parade = false;
    bool operator==(const WaveformTextureSlots&) const = default;
};

WaveformTextureSlots waveformTextureSlots(ScopeTypes kind);

} // namespace qrw
