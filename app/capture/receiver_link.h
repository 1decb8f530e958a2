#pragma once

#include <cstdint>
#include <mutex>

namespace qrw {

// Which video worker's connection the one shared receiver holds. A killed
// worker may come out of its capture only after its successor connected the
// receiver to the new source: its disconnect then must not cut the
// successor's connection. Runs are numbered in the order the UI thread
// starts them; the calls are made under the lock, so a connect and a
// disconnect never interleave. Shared by the video workers' threads.
class ReceiverLink {
public:
    // Connects for `run` unless a later run has connected already.
    template <typename Call>
    void connect(std::uint64_t run, Call&& call)
    {
        const std::lock_guard lock(m_mutex);
        if (run < m_holder) {
            return;
        }
        m_holder = run;
        call();
    }

    // Disconnects only while the connection is still `run`'s.
    template <typename Call>
    void disconnect(std::uint64_t run, Call&& call)
    {
        const std::lock_guard lock(m_mutex);
        if (run != m_holder) {
            return;
        }
        call();
    }

private:
    std::mutex m_mutex;
    std::uint64_t m_holder = 0;
};

} // namespace qrw
