#pragma once

// Exports never let an exception cross the C boundary: an unexpected one
// (out of memory, for instance) becomes the export's fallback answer, with an
// error line in the log that says what was swallowed.

#include "log_messages.h"

#include <exception>
#include <utility>

namespace qrw::renderer {

// Logs the exception being handled; a log that fails in turn is dropped.
inline void logSwallowedException() noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            logErrorMessage(fmt::format("An export failed: {}", e.what()));
        } catch (...) {
            logErrorText("An export failed with an unknown exception");
        }
    } catch (...) {}
}

template <typename Fallback, typename Body>
auto guardedExport(Fallback fallback, Body&& body) noexcept -> decltype(body())
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        logSwallowedException();
        return fallback;
    }
}

template <typename Body>
void guardedVoidExport(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        logSwallowedException();
    }
}

} // namespace qrw::renderer
