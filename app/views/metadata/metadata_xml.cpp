#include "metadata_xml.h"

#include <algorithm>

namespace qrw {

namespace {

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

std::vector<std::string_view> splitAtSpaces(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, space - start));
        start = space + 1;
    }
}

// The first occurrence of `needle` in `text` at or after `from`, in time
// linear in both lengths whatever they hold (Knuth-Morris-Pratt): a tag name
// comes from the sender, so it may be long and self-similar.
std::size_t findFrom(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty()) {
        return from <= text.size() ? from : std::string_view::npos;
    }
    std::vector<std::size_t> fallback(needle.size(), 0);
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k]) {
            k = fallback[k - 1];
        }
        if (needle[i] == needle[k]) {
            ++k;
        }
        fallback[i] = k;
    }
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != needle[k]) {
            k = fallback[k - 1];
        }
        if (text[i] == needle[k]) {
            ++k;
        }
        if (k == needle.size()) {
            return i + 1 - needle.size();
        }
    }
    return std::string_view::npos;
}

// The attribute texts of a tag's parts after the name: parts are gathered
// until a group holds exactly two double quotes, or none and an "=", so a
// quoted value with spaces in it comes back whole.
std::vector<std::string> attributeTexts(const std::vector<std::string_view>& parts)
{
    std::vector<std::string> texts;
    std::string group;
    bool open = false;
    std::size_t quotes = 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (open) {
            group += ' ';
        }
        group += part;
        open = true;
        quotes += static_cast<std::size_t>(std::count(part.begin(), part.end(), '"'));
        if (quotes > 2) {
            throw MetadataXmlError();
        }
        if (quotes == 2 || (quotes == 0 && part.find('=') != std::string_view::npos)) {
            texts.push_back(std::move(group));
            group.clear();
            open = false;
            quotes = 0;
        }
    }
    if (open) {
        texts.push_back(std::move(group));
    }
    return texts;
}

std::vector<MetadataXmlAttribute> attributesOf(const std::vector<std::string>& texts)
{
    std::vector<MetadataXmlAttribute> attributes;
    for (const std::string& text : texts) {
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            attributes.push_back({text.substr(0, equals), text.substr(equals + 1)});
        }
    }
    return attributes;
}

// Reads `s` by offsets into views of the one text, never copying the rest of
// it per element; every search starts where the last element ended or
// inside the range of the element being read.
void parseInto(std::string_view s, int depth, std::vector<MetadataXmlNode>& nodes)
{
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t open = s.find('<', pos);
        if (open == std::string_view::npos) {
            const std::string_view rest = s.substr(pos);
            if (!isBlank(rest)) {
                nodes.push_back(MetadataXmlText{depth, std::string(rest)});
            }
            return;
        }
        if (depth >= kMaxMetadataXmlDepth) {
            throw MetadataXmlError();
        }
        const std::size_t gt = s.find('>', pos);
        if (gt == std::string_view::npos) {
            throw MetadataXmlError();
        }
        // The first "/>" comes before the first ">" exactly when that ">" closes a "/>".
        const bool selfClosing = gt > pos && s[gt - 1] == '/';
        const std::size_t end = selfClosing ? gt - 1 : gt;
        if (end < open + 1) {
            throw MetadataXmlError();
        }
        const std::vector<std::string_view> parts = splitAtSpaces(s.substr(open + 1, end - open - 1));
        const std::string name(parts.front());
        const std::vector<std::string> texts = attributeTexts(parts);

        MetadataXmlElement element{depth, name, {}, {}};
        std::size_t next = 0;
        if (selfClosing) {
            next = end + 2;
        } else {
            const std::string closing = "</" + name + ">";
            // No occurrence can start before `open`: it begins with the first "<".
            const std::size_t close = findFrom(s, closing, open);
            if (close == std::string_view::npos) {
                return;
            }
            if (close < end + 1) {
                throw MetadataXmlError();
            }
            parseInto(s.substr(end + 1, close - end - 1), depth + 1, element.children);
            next = close + closing.size();
        }
        element.attributes = attributesOf(texts);
        nodes.push_back(std::move(element));
        pos = next;
    }
}

std::string colouredIndex(std::size_t index)
{
    return "\x1b[33m" + std::to_string(index) + "\x1b[0m: ";
}

template <typename T, typename Write>
std::string listText(const char* type, const std::vector<T>& items, Write write)
{
    std::string text = std::string("List<") + type + ">(" + std::to_string(items.size()) + ") [";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i > 0 ? ", " : "") + colouredIndex(i) + write(items[i]);
    }
    return text + "]";
}

} // namespace

MetadataXmlError::MetadataXmlError() : std::runtime_error("Malformed XML in Metadata") {}

std::string MetadataXmlAttribute::toString() const
{
    return key + "=" + value;
}

// Written out: clang 14 crashes on a defaulted comparison of this recursive type.
bool MetadataXmlElement::operator==(const MetadataXmlElement& other) const
{
    return depth == other.depth && name == other.name && attributes == other.attributes && children == other.children;
}

std::vector<MetadataXmlNode> parseMetadataXml(std::string_view text, int depth)
{
    std::string s(text);
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::vector<MetadataXmlNode> nodes;
    parseInto(s, depth, nodes);
    return nodes;
}

int nodeDepth(const MetadataXmlNode& node)
{
    return std::visit([](const auto& n) { return n.depth; }, node);
}

std::string toString(const MetadataXmlNode& node)
{
    if (const auto* text = std::get_if<MetadataXmlText>(&node)) {
        return text->text;
    }
    const auto& element = std::get<MetadataXmlElement>(node);
    return "<" + element.name + " "
           + listText("MetadataXmlAttribute", element.attributes,
                      [](const MetadataXmlAttribute& a) { return a.toString(); })
           + ">"
           + listText("MetadataXmlNode", element.children, [](const MetadataXmlNode& n) { return toString(n); })
           + "</" + element.name + ">";
}

} // namespace qrw
