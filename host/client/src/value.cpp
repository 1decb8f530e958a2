/*
 * Gives Value a strict total order, lookups and a readable text form. Values compare first by the
 * kind that kindOf derives from the variant index and then by content, recursively for lists and
 * maps. ValueLess and equality both rest on that one comparison, so map keys and == agree on what
 * is the same. The text form is written recursively into a stream and cut to a limit for error
 * messages.
 */
#include "qrw_host_client/value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sstream>

namespace qrw::host {
namespace {

// Kinds in codec order; both integer widths share one kind.
int kindOf(const Value::Storage& s)
{
    switch (s.index()) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
    case 3:
        return 2;
    default:
        // Everything after the two integer types moves down by one to close the gap: double has
        // index 4 and kind 3, string index 5 and kind 4.
        return static_cast<int>(s.index()) - 1;
    }
}

std::int64_t asInteger(const Value::Storage& s)
{
    // Only for values of kind 2. Widening to 64 bits lets a 32-bit and a 64-bit integer compare by
    // number; for other types std::get would throw.
    if (const auto* v = std::get_if<std::int32_t>(&s))
        return *v;
    return std::get<std::int64_t>(s);
}

// Total order over all bit patterns: negative values reversed below positive.
std::uint64_t orderKey(double d)
{
    const auto bits = std::bit_cast<std::uint64_t>(d);
    constexpr std::uint64_t kSign = 0x8000000000000000ull;
    // Negative numbers have all bits flipped, positive ones get the sign bit set. So -2.0
    // (0xC000...) becomes 0x3FFF..., -1.0 (0xBFF0...) becomes 0x400F... and 1.0 (0x3FF0...)
    // becomes 0xBFF0..., which is the right order as unsigned integers. -0.0 lands directly below
    // 0.0.
    return (bits & kSign) ? ~bits : (bits | kSign);
}

std::strong_ordering compareDouble(double a, double b)
{
    return orderKey(a) <=> orderKey(b);
}

// Lexicographic comparison: the first differing pair decides, and if there is none the shorter
// range comes first. So [1, 2] is less than [1, 2, 0], but [1, 3] is greater than both.
template <typename T, typename Compare>
std::strong_ordering compareRange(const T& a, const T& b, Compare compare)
{
    const auto n = std::min(a.size(), b.size());
    auto ia = a.begin();
    auto ib = b.begin();
    for (std::size_t i = 0; i < n; ++i, ++ia, ++ib) {
        const auto c = compare(*ia, *ib);
        if (c != 0)
            return c;
    }
    return a.size() <=> b.size();
}

} // namespace

std::strong_ordering operator<=>(const Value& a, const Value& b)
{
    const auto& sa = a.m_storage;
    const auto& sb = b.m_storage;
    const int ka = kindOf(sa);
    const int kb = kindOf(sb);
    // Content of different kinds is never compared, so an integer 1 and a double 1.0 are different
    // values, and so are different map keys.
    if (ka != kb)
        return ka <=> kb;
    switch (ka) {
    case 0:
        return std::strong_ordering::equal;
    case 1:
        return std::get<bool>(sa) <=> std::get<bool>(sb);
    case 2:
        return asInteger(sa) <=> asInteger(sb);
    case 3:
        return compareDouble(std::get<double>(sa), std::get<double>(sb));
    default:
        break;
    }
    // From here on a kind stands for exactly one variant type, so equal kinds mean that `sb` holds
    // the same T and std::get can't throw.
    return std::visit(
        [&](const auto& va) -> std::strong_ordering {
            using T = std::decay_t<decltype(va)>;
            const auto& vb = std::get<T>(sb);
            if constexpr (std::is_same_v<T, std::string>) {
                // string::compare returns an int of any size, so only its sign is used. Bytes
                // compare as unsigned, and a string comes after its own prefixes.
                const int c = va.compare(vb);
                return c < 0   ? std::strong_ordering::less
                       : c > 0 ? std::strong_ordering::greater
                               : std::strong_ordering::equal;
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                // Uses the bit-pattern order for the items too; the built-in <=> on doubles gives
                // only a partial order, in which NaN is unordered.
                return compareRange(va, vb, compareDouble);
            } else if constexpr (std::is_same_v<T, ValueMap>) {
                // Maps iterate in key order, so the entries line up by position; a pair is decided
                // by its key, then by its item.
                return compareRange(va, vb, [](const auto& pa, const auto& pb) {
                    const auto c = pa.first <=> pb.first;
                    return c != 0 ? c : pa.second <=> pb.second;
                });
            } else if constexpr (
                std::is_same_v<
                    T,
                    ValueList> || std::is_same_v<T, std::vector<std::uint8_t>> || std::is_same_v<T, std::vector<std::int32_t>> || std::is_same_v<T, std::vector<std::int64_t>>) {
                return compareRange(va, vb, [](const auto& x, const auto& y) { return x <=> y; });
            } else {
                return std::strong_ordering::equal; // scalar kinds were handled above
            }
        },
        sa);
}

bool ValueLess::operator()(const Value& a, const Value& b) const
{
    return (a <=> b) < 0;
}

std::optional<std::int64_t> Value::integer() const
{
    if (const auto* v = std::get_if<std::int32_t>(&m_storage))
        return *v;
    if (const auto* v = std::get_if<std::int64_t>(&m_storage))
        return *v;
    return std::nullopt;
}

const Value* Value::find(const std::string& key) const
{
    const auto* map = std::get_if<ValueMap>(&m_storage);
    if (!map)
        return nullptr;
    // The key is wrapped in a Value because the map compares whole values; integer keys have
    // another kind and can't match.
    const auto it = map->find(Value(key));
    // The pointer leads into this Value's own map and is valid only until that map is changed or
    // destroyed.
    return it == map->end() ? nullptr : &it->second;
}

namespace {

void describeTo(std::ostringstream& out, const Value& value)
{
    // Nested lists and maps are handled by recursion into the same stream, so the whole text is
    // built before describe cuts it.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // The suffix shows the stored width, which a comparison would not reveal: 7i32 and
                // 7i64 are equal.
                out << v << "i32";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out << v << "i64";
            } else if constexpr (std::is_same_v<T, double>) {
                out << v;
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The string is written without escaping, so quotes or line breaks in it appear as
                // they are.
                out << '"' << v << '"';
            } else if constexpr (std::is_same_v<T, ValueList>) {
                out << '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out << ", ";
                    describeTo(out, v[i]);
                }
                out << ']';
            } else if constexpr (std::is_same_v<T, ValueMap>) {
                out << '{';
                bool first = true;
                for (const auto& [key, item] : v) {
                    if (!first)
                        out << ", ";
                    first = false;
                    describeTo(out, key);
                    out << ": ";
                    describeTo(out, item);
                }
                out << '}';
            } else {
                // Reached only by the four typed arrays, which are printed with their length in
                // front: array(2)[1, 2].
                out << "array(" << v.size() << ")[";
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i)
                        out << ", ";
                    // The unary plus promotes a byte to int; without it the stream would print a
                    // uint8_t as a character.
                    out << +v[i];
                }
                out << ']';
            }
        },
        value.storage());
}

} // namespace

std::string describe(const Value& value)
{
    // A peer's value ends up in error texts: a few hundred bytes of it, then
    // "…" and the description's size.
    constexpr std::size_t kShownBytes = 300;
    std::ostringstream out;
    describeTo(out, value);
    std::string text = std::move(out).str();
    if (text.size() <= kShownBytes)
        return text;
    std::size_t end = kShownBytes;
    // Avoids cutting a UTF-8 character in half. While the first byte to be dropped is a
    // continuation byte (10xxxxxx), the cut moves back, at most three times because a character
    // has at most four bytes. With a two-byte character at 299 and 300, the cut moves to 299 and
    // drops it whole.
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    // The size is that of the full description, not of the value: a string of 400 bytes is
    // reported as 402 because of its quotes.
    return text.substr(0, end) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

} // namespace qrw::host
