#pragma once

#include <string>

namespace qrw {

// The name the system shows for the calling thread (Linux: /proc's comm, at
// most 15 bytes, cut beyond). A thread takes its creator's name, so a
// library's own threads can be told apart by naming the thread that starts
// them. Elsewhere the names are left out and this does nothing.
void setThreadName(const char* name);
// The calling thread's name; empty where names are left out.
std::string threadName();

// Names the calling thread for one scope, then gives it its name back.
class ScopedThreadName {
public:
    explicit ScopedThreadName(const char* name) : m_previous(threadName()) { setThreadName(name); }
    ~ScopedThreadName()
    {
        if (!m_previous.empty()) {
            setThreadName(m_previous.c_str());
        }
    }
    ScopedThreadName(const ScopedThreadName&) = delete;
    ScopedThreadName& operator=(const ScopedThreadName&) = delete;

private:
    std::string m_previous;
};

} // namespace qrw
