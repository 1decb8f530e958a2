/*
 * Turns the source catalogue into the names and URLs under which callers look sources up. The list
 * is built once, at first use, and look-ups match the whole text exactly, upper and lower case
 * included. Because the list never changes afterwards, pointers to its entries stay valid, and a
 * receiver can keep one and compare it to recognise its source.
 */
#include "source_directory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <array>
#include <cctype>

namespace qrw::ndi {

namespace {

// Machine names are shown upper case, as the runtime's own sources are.
std::string localMachineName()
{
    // Zero-filled, and the calls are told one byte less, so the text stays terminated.
    std::array<char, 256> buffer{};
    std::string name;
#if defined(_WIN32)
    DWORD size = static_cast<DWORD>(buffer.size() - 1);
    if (GetComputerNameExA(ComputerNameDnsHostname, buffer.data(), &size))
        name = buffer.data();
#else
    if (gethostname(buffer.data(), buffer.size() - 1) == 0)
        name = buffer.data();
#endif
    // Keeps the first label only: "studio.lan" becomes "studio" and is shown as "STUDIO".
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    if (name.empty())
        name = "LOCALHOST";
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

const SourceDirectory& SourceDirectory::instance()
{
    static const SourceDirectory directory;
    return directory;
}

SourceDirectory::SourceDirectory()
{
    const std::string local = localMachineName();
    for (const SourceProfile& profile : sourceCatalogue()) {
        const std::string machine = profile.isLocal() ? local : std::string(profile.machine);
        m_entries.push_back({&profile, machine + " (" + std::string(profile.name) + ")",
                             std::string(profile.address) + ":" + std::to_string(profile.port)});
    }
}

const SourceDirectory::Entry* SourceDirectory::findByName(std::string_view fullName) const
{
    for (const Entry& entry : m_entries) {
        if (entry.fullName == fullName)
            return &entry;
    }
    return nullptr;
}

const SourceDirectory::Entry* SourceDirectory::findByUrl(std::string_view url) const
{
    for (const Entry& entry : m_entries) {
        if (entry.url == url)
            return &entry;
    }
    return nullptr;
}

} // namespace qrw::ndi
