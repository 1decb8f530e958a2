#pragma once

// A byte buffer whose last byte is followed directly by an inaccessible
// page, so a read even one byte past its end faults at once.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace qrw::renderer::testing {

class GuardedBytes {
public:
    explicit GuardedBytes(size_t size) : m_size(size) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t dataPages = (size + page - 1) / page;
        m_mappedBytes = (dataPages + 1) * page;
        void* map = mmap(nullptr, m_mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        m_map = static_cast<uint8_t*>(map);
        if (mprotect(m_map + dataPages * page, page, PROT_NONE) != 0) {
            munmap(m_map, m_mappedBytes);
            throw std::runtime_error("mprotect failed");
        }
        m_data = m_map + dataPages * page - size;
    }
    ~GuardedBytes() { munmap(m_map, m_mappedBytes); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() { return m_data; }
    size_t size() const { return m_size; }

private:
    size_t m_size;
    size_t m_mappedBytes = 0;
    uint8_t* m_map = nullptr;
    uint8_t* m_data = nullptr;
};

}  // namespace qrw::renderer::testing
