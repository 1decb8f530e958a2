#pragma once

#include <ndi_abi.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qrw {

// One NDI source as the application lists and opens it. Its texts are copied
// out of the finder's array when it is built, and the entry it connects with
// points into copies of its own, so nothing reads the finder's array after a
// newer discovery replaced it. Copies share the connect entry; it lives as
// long as any copy (a video worker keeps one until it has connected).
class NdiSource {
public:
    static constexpr const char* kUnknown = "Unknown";

    // Reads both texts of the entry at once; a null text gives "Unknown".
    static NdiSource fromNative(const NDIlib_source_t* entry);

    // Where the entry was in the finder's array; for diagnostics only, never read.
    std::uintptr_t entry() const { return m_entry; }
    const std::string& ipPort() const { return m_ipPort; }
    const std::string& url() const { return m_url; }
    const std::string& name() const { return m_name; }

    // The entry to connect a receiver with: the copied texts, null where the
    // finder's entry had null.
    const NDIlib_source_t* connectEntry() const;

    bool operator==(const NdiSource& other) const;

private:
    struct ConnectEntry {
        std::optional<std::string> name;
        std::optional<std::string> url;
        NDIlib_source_t native{};
    };

    std::uintptr_t m_entry = 0;
    std::string m_ipPort;
    std::string m_url;
    std::string m_name;
    std::shared_ptr<const ConnectEntry> m_connect;
};

} // namespace qrw
