/*
 * Builds a source from a native entry in one pass: fromNative copies the texts once, then derives
 * both the display strings and the connect entry from those copies.
 */
#include "ndi_source.h"

#include "app_errors.h"

namespace qrw {

namespace {
std::optional<std::string> copyText(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}
} // namespace

NdiSource NdiSource::fromNative(const NDIlib_source_t* entry)
{
    if (entry == nullptr) {
        throw ArgumentError("Null NDI source entry");
    }
    auto connect = std::make_shared<ConnectEntry>();
    connect->name = copyText(entry->p_ndi_name);
    connect->url = copyText(entry->p_url_address);
    // Taken only once the strings sit in their final heap object; moving the shared pointer later
    // leaves these addresses valid.
    connect->native.p_ndi_name = connect->name ? connect->name->c_str() : nullptr;
    connect->native.p_url_address = connect->url ? connect->url->c_str() : nullptr;

    NdiSource source;
    source.m_entry = reinterpret_cast<std::uintptr_t>(entry);
    source.m_name = connect->name.value_or(kUnknown);
    source.m_ipPort = connect->url.value_or(kUnknown);
    source.m_url = source.m_ipPort;
    source.m_connect = std::move(connect);
    return source;
}

const NDIlib_source_t* NdiSource::connectEntry() const
{
    return m_connect ? &m_connect->native : nullptr;
}

bool NdiSource::operator==(const NdiSource& other) const
{
    // The array address counts too, so equal texts at different addresses compare unequal.
    return m_entry == other.m_entry && m_ipPort == other.m_ipPort && m_url == other.m_url && m_name == other.m_name;
}

} // namespace qrw
