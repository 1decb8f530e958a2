#pragma once

#include "end_capture.h"
#include "scope_kinds.h"
#include "send_port.h"

#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <optional>
#include <set>
#include <variant>

namespace qrw {

// The mask rectangle in frame pixels.
struct MaskRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const MaskRect&) const = default;
};

struct MaskChange {
    MaskRect rect;
    bool active = false;
};

// A field left empty keeps its value. The colour is one 32-bit ARGB integer.
struct PeakingChange {
    std::optional<bool> enabled;
    std::optional<double> threshold;
    std::optional<std::uint32_t> color;
    std::optional<qrw_rocl_edge_detection_method_e> edgeDetectionMethod;
    std::optional<double> gain;
};

struct ZebraChange {
    bool enabled = false;
    double threshold = 0;
};

// Sent around the UI thread's use of a frame's images.
struct PauseCapture {};
struct ResumeCapture {};

struct ScopeTypesChange {
    std::set<ScopeTypes> types;
};

struct SquareScopeChange {
    SquareScopeTypes type = SquareScopeTypes::vector;
};

struct ColorSpaceChange {
    qrw_rocl_colorspace_e colorSpace = qrw_rocl_colorspace_none;
};

// A copy of the next frame's raw pixels, answered on `replyPort`.
struct RawFrameRequest {
    SendPort replyPort;
};

// What the UI thread tells a running video worker.
using VideoControl = std::variant<EndCapture, PauseCapture, ResumeCapture, MaskChange, PeakingChange, ZebraChange,
                                  ScopeTypesChange, SquareScopeChange, ColorSpaceChange, RawFrameRequest>;

} // namespace qrw
