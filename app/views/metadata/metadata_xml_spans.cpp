/*
 * Turns metadata XML into coloured spans of indented text, either from parsed nodes or straight
 * from the raw text. Both routes feed the same visitor, SpansWriter: walk replays a node tree as
 * the calls readMetadataXml makes while reading. The writer builds each tag from small pieces and
 * sends them through put, which applies the byte limit. take adds the count of left-out lines and
 * gives the spans away, so it comes last and once.
 */
#include "metadata_xml_spans.h"

#include <algorithm>
#include <string>

namespace qrw {

namespace {

// Writes the coloured text of the nodes it is handed, in document order, as
// they are read or walked. An element's ">" waits for its first child: a
// text child keeps the element on one line. Past `limit` bytes of text it
// only counts the lines it leaves out.
class SpansWriter : public MetadataXmlVisitor {
public:
    SpansWriter(const TextStyle& style, std::size_t limit)
        : m_white(style.withColor(Qt::white)),
          m_name(style.withColor(metadataNameColor)),
          m_key(style.withColor(metadataKeyColor)),
          m_value(style.withColor(metadataValueColor)),
          m_limit(limit)
    {}

    void text(int, std::string_view text) override
    {
        beforeChild(true);
        put(text, m_white);
    }

    void elementStart(int depth, std::string_view name, std::span<const MetadataXmlAttributeView> attributes) override
    {
        beforeChild(false);
        put(std::string(static_cast<std::size_t>(std::max(depth, 0)), ' ') + "<", m_white);
        put(name, m_name);
        for (const MetadataXmlAttributeView& attribute : attributes) {
            put(" ", m_white);
            put(attribute.key, m_key);
            put("=", m_white);
            put(attribute.value, m_value);
        }
        // The start tag is still unfinished here: beforeChild completes it when a child arrives,
        // elementEnd when none did.
        m_open.push_back({});
    }

    void elementEnd(int depth, std::string_view name) override
    {
        const Open open = m_open.back();
        m_open.pop_back();
        if (!open.hasChild) {
            put("/>\n", m_white);
            return;
        }
        // After a first text child the closing tag follows on the same line; otherwise it is
        // indented by the element's depth, a negative depth counting as 0.
        put((open.textFirst ? std::string() : std::string(static_cast<std::size_t>(std::max(depth, 0)), ' ')) + "</",
            m_white);
        put(name, m_name);
        put(">\n", m_white);
    }

    StyledText take()
    {
        if (m_leftOutLines > 0) {
            const bool atLineStart = !m_out.empty() && m_out.back().text.endsWith(QLatin1Char('\n'));
            m_out.push_back(
                {QString::fromStdString((atLineStart ? "" : "\n") + metadataLeftOutLine(m_leftOutLines)), m_white});
        }
        return std::move(m_out);
    }

private:
    struct Open {
        bool hasChild = false;
        bool textFirst = false;
    };

    void beforeChild(bool isText)
    {
        // Only the first child completes the start tag, and top-level nodes have no parent tag to
        // complete.
        if (m_open.empty() || m_open.back().hasChild) {
            return;
        }
        m_open.back() = {true, isText};
        put(isText ? ">" : ">\n", m_white);
    }

    void put(std::string_view text, const TextStyle& style)
    {
        // Once a piece has been cut, later ones are left out even if they would fit, so the shown
        // text has no gaps.
        if (m_leftOutLines > 0 || m_written + text.size() > m_limit) {
            leaveOut(text, style);
            return;
        }
        m_written += text.size();
        m_out.push_back({QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), style});
    }

    // The first text past the limit shows up to the limit, cut at a whole
    // character; every line it or a later one begins counts as left out.
    void leaveOut(std::string_view text, const TextStyle& style)
    {
        if (m_leftOutLines == 0) {
            // The piece is longer than the room left, so text[fits] exists. Bytes of the form
            // 10xxxxxx continue a UTF-8 character, so the cut steps back over them: with 2 bytes
            // of room, "aé" (3 bytes) is cut after "a".
            std::size_t fits = m_limit - m_written;
            while (fits > 0 && (static_cast<unsigned char>(text[fits]) & 0xC0) == 0x80) {
                --fits;
            }
            if (fits > 0) {
                m_out.push_back({QString::fromUtf8(text.data(), static_cast<qsizetype>(fits)), style});
            }
            m_written = m_limit;
            m_leftOutLines = 1;
            m_lineOpen = true;
            text.remove_prefix(fits);
        }
        if (text.empty()) {
            return;
        }
        if (!m_lineOpen) {
            ++m_leftOutLines;
        }
        // Each line break but a last one begins another line.
        const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        m_lineOpen = text.back() != '\n';
        // With a line open, "b\nc" adds 1 and leaves its second line open; "b\n" adds 0 and closes
        // the line, so the next piece counts a new one. A text ending in a break holds at least
        // one, so breaks - 1 cannot wrap.
        m_leftOutLines += m_lineOpen ? breaks : breaks - 1;
    }

    TextStyle m_white, m_name, m_key, m_value;
    std::size_t m_limit;
    std::size_t m_written = 0;
    std::size_t m_leftOutLines = 0;
    bool m_lineOpen = false;
    std::vector<Open> m_open;
    StyledText m_out;
};

void walk(const MetadataXmlNode& node, MetadataXmlVisitor& visitor)
{
    if (const auto* text = std::get_if<MetadataXmlText>(&node)) {
        visitor.text(text->depth, text->text);
        return;
    }
    const auto& element = std::get<MetadataXmlElement>(node);
    std::vector<MetadataXmlAttributeView> attributes;
    for (const MetadataXmlAttribute& a : element.attributes) {
        attributes.push_back({a.key, a.value});
    }
    visitor.elementStart(element.depth, element.name, attributes);
    for (const MetadataXmlNode& child : element.children) {
        walk(child, visitor);
    }
    visitor.elementEnd(element.depth, element.name);
}

// The largest size_t, which the byte count of a text in memory does not exceed, so nothing is left
// out.
constexpr std::size_t kNoLimit = std::string::npos;

} // namespace

std::string metadataLeftOutLine(std::size_t lines)
{
    return "… " + std::to_string(lines) + (lines == 1 ? " more line" : " more lines") + " not shown";
}

StyledText metadataXmlSpans(const MetadataXmlNode& node, const TextStyle& style)
{
    SpansWriter writer(style, kNoLimit);
    walk(node, writer);
    return writer.take();
}

StyledText metadataXmlText(const std::vector<MetadataXmlNode>& nodes, const TextStyle& style)
{
    SpansWriter writer(style, kNoLimit);
    for (const MetadataXmlNode& node : nodes) {
        walk(node, writer);
    }
    return writer.take();
}

StyledText metadataXmlText(std::string_view xml, const TextStyle& style, std::size_t limit)
{
    SpansWriter writer(style, limit);
    // Reading goes on past the limit, because the left-out lines still have to be counted. A
    // MetadataXmlError passes through to the caller and discards the spans gathered so far.
    readMetadataXml(xml, writer);
    return writer.take();
}

} // namespace qrw
