/*
 * Maps whole pages for the data plus one more, takes all access away from that last page, and
 * places the buffer so that it ends where the page begins. The object owns the mapping until its
 * destructor, so pointers from data() must not outlive it. Only overruns are caught at once: slack
 * before the buffer in its first page stays readable.
 */
#pragma once

// A byte buffer whose last byte is followed directly by an inaccessible
// page, so a read even one byte past its end faults at once.

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace qrw::renderer::testing {

class GuardedBytes {
public:
    explicit GuardedBytes(size_t size) : m_size(size)
    {
        const size_t page = pageSize();
        // Rounds up: 5000 bytes in 4096-byte pages need 2 data pages, so 3 are mapped. Size 0 maps
        // the guard page alone.
        const size_t dataPages = (size + page - 1) / page;
        m_mappedBytes = (dataPages + 1) * page;
#if defined(_WIN32)
        void* map = VirtualAlloc(nullptr, m_mappedBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD previous = 0;
        if (map == nullptr) {
            throw std::runtime_error("VirtualAlloc failed");
        }
        m_map = static_cast<uint8_t*>(map);
        if (!VirtualProtect(m_map + dataPages * page, page, PAGE_NOACCESS, &previous)) {
            // The destructor does not run when a constructor throws, so the mapping must be
            // released here.
            VirtualFree(m_map, 0, MEM_RELEASE);
            throw std::runtime_error("VirtualProtect failed");
        }
#else
        void* map = mmap(nullptr, m_mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        m_map = static_cast<uint8_t*>(map);
        if (mprotect(m_map + dataPages * page, page, PROT_NONE) != 0) {
            munmap(m_map, m_mappedBytes);
            throw std::runtime_error("mprotect failed");
        }
#endif
        // With 5000 bytes in two 4096-byte pages the buffer starts at offset 3192, so its start is
        // generally not page-aligned.
        m_data = m_map + dataPages * page - size;
    }
    ~GuardedBytes()
    {
#if defined(_WIN32)
        VirtualFree(m_map, 0, MEM_RELEASE);
#else
        munmap(m_map, m_mappedBytes);
#endif
    }
    // A copy would hold the same mapping and release it a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data()
    {
        return m_data;
    }
    size_t size() const
    {
        return m_size;
    }

private:
    static size_t pageSize()
    {
#if defined(_WIN32)
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    size_t m_size;
    size_t m_mappedBytes = 0;
    uint8_t* m_map = nullptr;
    uint8_t* m_data = nullptr;
};

} // namespace qrw::renderer::testing
