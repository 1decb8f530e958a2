#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ndi_abi.h"
#include "source_directory.h"

namespace qrw::ndi {

// One discovery handle. The generated sources appear in two waves counted
// from the finder's creation. The array handed out by currentSources() and
// its texts belong to the finder and live until the next currentSources()
// or destruction. Any thread may call; a mutex guards the state.
class Finder {
public:
    using Clock = std::chrono::steady_clock;

    Finder(bool showLocalSources, Clock::time_point created);

    // True as soon as the visible list differs from the one last handed out.
    bool waitForSources(std::chrono::milliseconds timeout);
    const NDIlib_source_t* currentSources(std::uint32_t* count);

    // Wakes waiters for good; the handle is gone.
    void close();

private:
    std::vector<const SourceDirectory::Entry*> visibleAt(Clock::time_point t) const;
    Clock::time_point nextChangeAfter(Clock::time_point t) const;

    const bool m_showLocal;
    const Clock::time_point m_created;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closed = false;
    std::vector<const SourceDirectory::Entry*> m_reported;
    std::vector<std::string> m_texts;
    std::vector<NDIlib_source_t> m_array;
};

} // namespace qrw::ndi
