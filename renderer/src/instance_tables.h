#pragma once

// Per-instance state set or read outside a render: the 3-D LUT upload, the
// false-colour table upload and the read-back of one converted pixel. The
// uploads take the LUT or false-colour lock (so a running render finishes
// with the table it started with); the pixel read takes the frame lock.

#include "renderer_instance.h"

#include <cstdint>

namespace qrw::renderer {

uint32_t updateLut(RendererInstance& instance, const float* lut, uint32_t size);
uint32_t setFalseColorMap(RendererInstance& instance, const FalseColorEntry* entries, uint32_t count);
uint32_t getPixelData(RendererInstance& instance, uint32_t x, uint32_t y, uint8_t* rgbaOut, uint8_t* yuvOut);

} // namespace qrw::renderer
