#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The small, tolerant reader of the XML texts an NDI source sends as
// metadata. It understands only what senders put there: elements with
// double- or single-quoted attributes, self-closing elements and text. It
// depends on nothing but the standard library and keeps no state, so it can
// be driven by any text, a fuzzer's included.
namespace qrw {

// The one error of the reader; its text is "Malformed XML in Metadata".
class MetadataXmlError : public std::runtime_error {
public:
    MetadataXmlError();
};

struct MetadataXmlAttribute {
    std::string key;
    // As written, quotes included.
    std::string value;

    bool operator==(const MetadataXmlAttribute&) const = default;
    // key "=" value.
    std::string toString() const;
};

struct MetadataXmlText {
    int depth = 0;
    // As found, not trimmed.
    std::string text;

    bool operator==(const MetadataXmlText&) const = default;
};

struct MetadataXmlElement;
using MetadataXmlNode = std::variant<MetadataXmlText, MetadataXmlElement>;

struct MetadataXmlElement {
    int depth = 0;
    std::string name;
    std::vector<MetadataXmlAttribute> attributes;
    // Empty for a self-closing element.
    std::vector<MetadataXmlNode> children;

    bool operator==(const MetadataXmlElement&) const;
};

// Elements nest at most this deep; a deeper one is malformed, so a hostile
// text cannot run the reader's recursion off the stack.
inline constexpr int kMaxMetadataXmlDepth = 64;

// An attribute as the reader found it: views of the text being read.
struct MetadataXmlAttributeView {
    std::string_view key;
    std::string_view value;
};

// Receives a text's nodes in document order while it is read: a text node,
// or an element's start, its children and its end. The views last only for
// the call; when the reading raises, what was received counts for nothing.
class MetadataXmlVisitor {
public:
    virtual void text(int depth, std::string_view text) = 0;
    virtual void elementStart(int depth, std::string_view name,
                              std::span<const MetadataXmlAttributeView> attributes) = 0;
    virtual void elementEnd(int depth, std::string_view name) = 0;

protected:
    ~MetadataXmlVisitor() = default;
};

// Reads the text as parseMetadataXml does, handing each node to `visitor`
// instead of keeping it: memory beyond a copy of the text stays constant.
void readMetadataXml(std::string_view text, MetadataXmlVisitor& visitor, int depth = 0);

// The nodes of the text at the given depth (0 for the top level). Line
// breaks count as spaces; text before an element is dropped, text after the
// last one becomes a text node; an element whose closing tag never comes
// ends the reading quietly, dropping it and the rest. Raises
// MetadataXmlError for an attribute group with more than two double quotes,
// a "<" without a ">" after it, a tag that cannot be cut out, and elements
// nested deeper than kMaxMetadataXmlDepth. Time and memory grow linearly
// with the text's length.
std::vector<MetadataXmlNode> parseMetadataXml(std::string_view text, int depth = 0);

int nodeDepth(const MetadataXmlNode& node);

// For logs and debugging: an element as "<" name " " its attribute list ">"
// its child list "</" name ">", each list with its type, length and indexed
// items, indices in terminal colours; a text node as its text.
std::string toString(const MetadataXmlNode& node);

} // namespace qrw
