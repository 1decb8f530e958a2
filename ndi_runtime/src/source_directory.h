#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "source_profile.h"

namespace qrw::ndi {

// The catalogue as the network shows it: full "MACHINE (name)" texts and
// URLs, local sources under this machine's name. Built once, never changed,
// so any thread may read it.
class SourceDirectory {
public:
    struct Entry {
        const SourceProfile* profile;
        std::string fullName;
        std::string url;
    };

    static const SourceDirectory& instance();

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* findByName(std::string_view fullName) const;
    const Entry* findByUrl(std::string_view url) const;

private:
    SourceDirectory();

    std::vector<Entry> m_entries;
};

} // namespace qrw::ndi
