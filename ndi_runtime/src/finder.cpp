/*
 * Works out which generated sources a discovery handle can see at a given moment and lets threads
 * sleep until that view changes. Visibility follows from the clock and the creation time, so no
 * timer thread is needed. The list last handed out is the state that links fetching to waiting.
 */
#include "finder.h"

#include <algorithm>

namespace qrw::ndi {

namespace {

Finder::Clock::duration secondWaveDelay()
{
    return std::chrono::duration_cast<Finder::Clock::duration>(std::chrono::duration<double>(kSecondWaveDelaySeconds));
}

} // namespace

Finder::Finder(bool showLocalSources, Clock::time_point created) : m_showLocal(showLocalSources), m_created(created) {}

std::vector<const SourceDirectory::Entry*> Finder::visibleAt(Clock::time_point t) const
{
    const int waves = t >= m_created + secondWaveDelay() ? 2 : 1;
    std::vector<const SourceDirectory::Entry*> visible;
    for (const auto& entry : SourceDirectory::instance().entries()) {
        if (entry.profile->wave < waves && (m_showLocal || !entry.profile->isLocal())) {
            visible.push_back(&entry);
        }
    }
    return visible;
}

Finder::Clock::time_point Finder::nextChangeAfter(Clock::time_point t) const
{
    const auto second = m_created + secondWaveDelay();
    // After the second wave nothing more changes, so max() leaves the caller's deadline to end the
    // wait.
    return t < second ? second : Clock::time_point::max();
}

bool Finder::waitForSources(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (m_closed)
            return false;
        const auto now = Clock::now();
        // Waiting does not update m_reported, so further calls return true at once until
        // currentSources() fetches the new list.
        if (visibleAt(now) != m_reported)
            return true;
        if (now >= deadline)
            return false;
        m_wake.wait_until(lock, std::min(deadline, nextChangeAfter(now)));
    }
}

const NDIlib_source_t* Finder::currentSources(std::uint32_t* count)
{
    std::lock_guard lock(m_mutex);
    m_reported = visibleAt(Clock::now());
    // Fresh storage each time, so a caller holding the previous array reads
    // freed memory, exactly as the contract warns.
    std::vector<std::string> texts;
    // The c_str() pointers are taken only once the texts are complete, because growing the vector
    // would move the strings.
    texts.reserve(m_reported.size() * 2);
    for (const auto* entry : m_reported) {
        texts.push_back(entry->fullName);
        texts.push_back(entry->url);
    }
    std::vector<NDIlib_source_t> array;
    for (std::size_t i = 0; i < m_reported.size(); ++i) {
        array.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str()});
    }
    // Moving a vector hands over its storage, so the pointers in the array stay valid.
    m_texts = std::move(texts);
    m_array = std::move(array);
    if (count != nullptr)
        *count = static_cast<std::uint32_t>(m_array.size());
    return m_array.empty() ? nullptr : m_array.data();
}

void Finder::close()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so that a waiter cannot miss the wake-up between its check and its
        // sleep.
        m_closed = true;
    }
    m_wake.notify_all();
}

} // namespace qrw::ndi
