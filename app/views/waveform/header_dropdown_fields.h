#pragma once

#include "enum_info.h"
#include "option_dropdown.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>

namespace qrw {

// The dense kind dropdown of a scope header: every `Kind` by its display
// name, `kind` chosen.
template <typename Kind>
typename OptionDropdown<Kind>::Fields
headerDropdownFields(Kind kind, std::function<void(const std::type_identity_t<Kind>&)> onChanged,
                     std::string_view (*displayName)(std::type_identity_t<Kind>))
{
    typename OptionDropdown<Kind>::Fields fields;
    fields.onChanged = std::move(onChanged);
    fields.value = kind;
    fields.dense = true;
    for (std::size_t i = 0; i < enumCount<Kind>(); ++i) {
        const auto type = static_cast<Kind>(i);
        const std::string_view name = displayName(type);
        fields.items.push_back({type, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))});
    }
    return fields;
}

} // namespace qrw
