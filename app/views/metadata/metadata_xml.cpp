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

// The reader of one text: every name, key and value it hands on is a view
// of the text, and its work buffers are reused from element to element, so
// reading allocates nothing per element.
class Reader {
public:
    explicit Reader(MetadataXmlVisitor& visitor) : m_visitor(visitor) {}

    void read(std::string_view s, int depth)
    {
        std::size_t pos = 0;
        while (pos < s.size()) {
            const std::size_t open = s.find('<', pos);
            if (open == std::string_view::npos) {
                const std::string_view rest = s.substr(pos);
                if (!isBlank(rest)) {
                    m_visitor.text(depth, rest);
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
            const std::string_view tag = s.substr(open + 1, end - open - 1);
            const std::string_view name = tag.substr(0, std::min(tag.find(' '), tag.size()));
            readAttributes(tag, name.size());

            if (selfClosing) {
                m_visitor.elementStart(depth, name, m_attributes);
                m_visitor.elementEnd(depth, name);
                pos = end + 2;
                continue;
            }
            // No occurrence can start before `open`: it begins with the first "<".
            const std::size_t close = findClosing(s, name, open);
            if (close == std::string_view::npos) {
                return;
            }
            if (close < end + 1) {
                throw MetadataXmlError();
            }
            m_visitor.elementStart(depth, name, m_attributes);
            read(s.substr(end + 1, close - end - 1), depth + 1);
            m_visitor.elementEnd(depth, name);
            pos = close + name.size() + 3;
        }
    }

private:
    // The tag's parts after the name, split at single spaces, gathered into
    // groups until one holds exactly two double quotes, or none and an "=",
    // so a quoted value with spaces in it comes back whole. Parts joined
    // with single spaces are the tag's own text, so each group is a view of
    // it. Only groups with an "=" become attributes.
    void readAttributes(std::string_view tag, std::size_t nameEnd)
    {
        m_attributes.clear();
        if (nameEnd >= tag.size()) {
            return;
        }
        std::size_t groupStart = nameEnd + 1;
        std::size_t partStart = groupStart;
        std::size_t quotes = 0;
        bool equals = false;
        for (;;) {
            const std::size_t space = std::min(tag.find(' ', partStart), tag.size());
            const std::string_view part = tag.substr(partStart, space - partStart);
            const auto partQuotes = static_cast<std::size_t>(std::count(part.begin(), part.end(), '"'));
            const bool partEquals = part.find('=') != std::string_view::npos;
            quotes += partQuotes;
            equals = equals || partEquals;
            if (quotes > 2) {
                throw MetadataXmlError();
            }
            const bool last = space == tag.size();
            if (quotes == 2 || (quotes == 0 && partEquals) || last) {
                addAttribute(tag.substr(groupStart, space - groupStart), equals);
                groupStart = space + 1;
                quotes = 0;
                equals = false;
            }
            if (last) {
                return;
            }
            partStart = space + 1;
        }
    }

    void addAttribute(std::string_view text, bool hasEquals)
    {
        if (!hasEquals) {
            return;
        }
        const std::size_t equals = text.find('=');
        m_attributes.push_back({text.substr(0, equals), text.substr(equals + 1)});
    }

    // The first "</" name ">" in `text` at or after `from`, in time linear in
    // both lengths whatever they hold (Knuth-Morris-Pratt): a tag name comes
    // from the sender, so it may be long and self-similar.
    std::size_t findClosing(std::string_view text, std::string_view name, std::size_t from)
    {
        m_closing.assign("</");
        m_closing.append(name);
        m_closing.push_back('>');
        const std::string_view needle = m_closing;
        m_fallback.assign(needle.size(), 0);
        for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
            while (k > 0 && needle[i] != needle[k]) {
                k = m_fallback[k - 1];
            }
            if (needle[i] == needle[k]) {
                ++k;
            }
            m_fallback[i] = k;
        }
        for (std::size_t i = from, k = 0; i < text.size(); ++i) {
            if (k == 0) {
                // Nothing matched yet: skip straight to the next "<".
                i = text.find('<', i);
                if (i == std::string_view::npos) {
                    break;
                }
            }
            while (k > 0 && text[i] != needle[k]) {
                k = m_fallback[k - 1];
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

    MetadataXmlVisitor& m_visitor;
    std::vector<MetadataXmlAttributeView> m_attributes;
    std::string m_closing;
    std::vector<std::size_t> m_fallback;
};

// Builds the nodes: each element goes into the children of the innermost
// open one, whose list is never appended to while a child of it is open.
class TreeBuilder : public MetadataXmlVisitor {
public:
    explicit TreeBuilder(std::vector<MetadataXmlNode>& nodes) : m_open{&nodes} {}

    void text(int depth, std::string_view text) override
    {
        m_open.back()->push_back(MetadataXmlText{depth, std::string(text)});
    }

    void elementStart(int depth, std::string_view name, std::span<const MetadataXmlAttributeView> attributes) override
    {
        MetadataXmlElement element{depth, std::string(name), {}, {}};
        for (const MetadataXmlAttributeView& a : attributes) {
            element.attributes.push_back({std::string(a.key), std::string(a.value)});
        }
        m_open.back()->push_back(std::move(element));
        m_open.push_back(&std::get<MetadataXmlElement>(m_open.back()->back()).children);
    }

    void elementEnd(int, std::string_view) override { m_open.pop_back(); }

private:
    std::vector<std::vector<MetadataXmlNode>*> m_open;
};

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

void readMetadataXml(std::string_view text, MetadataXmlVisitor& visitor, int depth)
{
    std::string s(text);
    std::replace(s.begin(), s.end(), '\n', ' ');
    Reader(visitor).read(s, depth);
}

std::vector<MetadataXmlNode> parseMetadataXml(std::string_view text, int depth)
{
    std::vector<MetadataXmlNode> nodes;
    TreeBuilder builder(nodes);
    readMetadataXml(text, builder, depth);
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
           + ">" + listText("MetadataXmlNode", element.children, [](const MetadataXmlNode& n) { return toString(n); })
           + "</" + element.name + ">";
}

} // namespace qrw
