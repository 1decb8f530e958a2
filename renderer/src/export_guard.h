#pragma once

// Exports never let an exception cross the C boundary: an unexpected one
// (out of memory, for instance) becomes the export's fallback answer.

#include <utility>

namespace qrw::renderer {

template <typename Fallback, typename Body>
auto guardedExport(Fallback fallback, Body&& body) noexcept -> decltype(body()) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return fallback;
    }
}

template <typename Body>
void guardedVoidExport(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace qrw::renderer
