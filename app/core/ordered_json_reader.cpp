#include "ordered_json_reader.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qrw {

namespace {

using Json = nlohmann::ordered_json;
using Members = Json::object_t::Container;

// The byte (counted from 1) of the bracket that opens level maxDepth + 1;
// asked only once the parser has read that far without a syntax error.
std::size_t depthErrorByte(std::string_view text, std::size_t maxDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return i + 1;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// Builds the value as the library's DOM parser does, but finds a repeated key
// through a hash index per open object instead of a search of its members.
class OrderedBuilder {
public:
    OrderedBuilder(std::string_view text, std::size_t maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    Json take() { return std::move(m_root); }

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
    bool string(Json::string_t& value) { return put(std::move(value)); }
    bool binary(Json::binary_t& value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t)
    {
        open(Json::object());
        m_keys.emplace_back();
        return true;
    }

    bool key(Json::string_t& key)
    {
        Members& members = *m_stack.back()->get_ptr<Json::object_t*>();
        const auto [found, added] = m_keys.back().try_emplace(key, members.size());
        if (added) {
            members.emplace_back(std::move(key), nullptr);
        }
        m_member = &members[found->second].second;
        return true;
    }

    bool end_object()
    {
        m_keys.pop_back();
        m_stack.pop_back();
        return true;
    }

    bool start_array(std::size_t)
    {
        open(Json::array());
        return true;
    }

    bool end_array()
    {
        m_stack.pop_back();
        return true;
    }

    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    template <typename Value>
    bool put(Value&& value)
    {
        slot() = Json(std::forward<Value>(value));
        return true;
    }

    // Where the next value goes: the root, the end of the open array, or the
    // member whose key came last.
    Json& slot()
    {
        if (m_stack.empty()) {
            return m_root;
        }
        if (m_stack.back()->is_array()) {
            return m_stack.back()->get_ptr<Json::array_t*>()->emplace_back();
        }
        return *m_member;
    }

    void open(Json empty)
    {
        if (m_stack.size() >= m_maxDepth) {
            throw Json::parse_error::create(
                101, depthErrorByte(m_text, m_maxDepth),
                "arrays and objects nested deeper than " + std::to_string(m_maxDepth) + " levels", nullptr);
        }
        Json& at = slot();
        at = std::move(empty);
        m_stack.push_back(&at);
    }

    std::string_view m_text;
    std::size_t m_maxDepth;
    Json m_root;
    std::vector<Json*> m_stack;
    std::vector<std::unordered_map<std::string, std::size_t>> m_keys;
    Json* m_member = nullptr;
};

} // namespace

Json parseOrderedJson(std::string_view text, std::size_t maxDepth)
{
    OrderedBuilder builder(text, maxDepth);
    Json::sax_parse(text.begin(), text.end(), &builder);
    return builder.take();
}

} // namespace qrw
