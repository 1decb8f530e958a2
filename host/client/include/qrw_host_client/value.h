#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace qrw::host {

class Value;

// Orders values as the codec sees them: by kind first (both integer widths are
// one kind), then by content. Doubles are ordered by their bit pattern's total
// order, so NaN keys are well-defined and -0.0 differs from 0.0.
struct ValueLess {
    bool operator()(const Value& a, const Value& b) const;
};

using ValueList = std::vector<Value>;
using ValueMap = std::map<Value, Value, ValueLess>;

// One value of the standard message codec. Integers keep the width they were
// built or decoded with, but compare equal across widths by numeric value;
// use integer() to read either width.
class Value {
public:
    using Storage =
        std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, std::vector<std::uint8_t>,
                     std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<double>, ValueList, ValueMap>;

    Value() = default;
    Value(bool v) : m_storage(v) {}
    // Any other integral type: 32-bit when the type is at most 32-bit signed,
    // otherwise 64-bit (unsigned 64-bit values keep their bit pattern).
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T v)
    {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
            m_storage = static_cast<std::int32_t>(v);
        } else {
            m_storage = static_cast<std::int64_t>(v);
        }
    }
    Value(double v) : m_storage(v) {}
    Value(const char* v) : m_storage(std::string(v)) {}
    Value(std::string v) : m_storage(std::move(v)) {}
    Value(std::vector<std::uint8_t> v) : m_storage(std::move(v)) {}
    Value(std::vector<std::int32_t> v) : m_storage(std::move(v)) {}
    Value(std::vector<std::int64_t> v) : m_storage(std::move(v)) {}
    Value(std::vector<double> v) : m_storage(std::move(v)) {}
    Value(ValueList v) : m_storage(std::move(v)) {}
    Value(ValueMap v) : m_storage(std::move(v)) {}

    const Storage& storage() const { return m_storage; }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_storage); }

    template <typename T>
    const T* getIf() const
    {
        return std::get_if<T>(&m_storage);
    }

    // The numeric value of a 32- or 64-bit integer, none for anything else.
    std::optional<std::int64_t> integer() const;

    // Looks up a string key in a map value; null when this is no map or the key
    // is missing.
    const Value* find(const std::string& key) const;

    friend std::strong_ordering operator<=>(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b) { return (a <=> b) == 0; }

private:
    Storage m_storage;
};

// A short text for test output and error messages: at most a few hundred
// bytes, then "…" and the size of the whole text.
std::string describe(const Value& value);

} // namespace qrw::host
