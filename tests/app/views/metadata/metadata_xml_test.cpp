/*
 * Tests the metadata XML parser by comparing the node trees it returns with trees built by hand.
 * The helpers text and element build expected nodes, and nested writes input of a chosen depth.
 * Some input that strict XML would refuse is read leniently, with parts dropped, while other input
 * raises MetadataXmlError with one fixed message. The remaining tests cover the depth limit, long
 * sibling lists and the text form of a node.
 */
#include "metadata_xml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using Nodes = std::vector<MetadataXmlNode>;

// The depth is given by hand and is one more than that of the element holding the text; top-level
// text has depth 0.
MetadataXmlNode text(int depth, std::string value)
{
    return MetadataXmlText{depth, std::move(value)};
}

// Children must be passed with their own depth already set, since nothing here derives it from the
// parent.
MetadataXmlNode element(int depth, std::string name, std::vector<MetadataXmlAttribute> attributes = {},
                        Nodes children = {})
{
    return MetadataXmlElement{depth, std::move(name), std::move(attributes), std::move(children)};
}

// Levels of elements e0, e1, ...: the first closing tag of a name closes its
// element, so nested elements of one name would not nest.
std::string nested(int levels, const std::string& inner)
{
    // Two levels around "x" give <e0><e1>x</e1></e0>.
    std::string xml;
    for (int i = 0; i < levels; ++i) {
        xml += "<e" + std::to_string(i) + ">";
    }
    xml += inner;
    for (int i = levels - 1; i >= 0; --i) {
        xml += "</e" + std::to_string(i) + ">";
    }
    return xml;
}

TEST(MetadataXml, ParsesTheSendersShapes)
{
    struct Case {
        const char* name;
        std::string xml;
        Nodes expected;
    };
    // Values keep their quotes, so "1" and '1' stay different. An element that is never closed is
    // not an error: it is left out and the nodes before it are kept. In <e><e>x</e></e> the first
    // closing tag ends the outer element, whose content is then an unclosed <e>, so no child
    // remains. In the last case the tag ends at the ">" of <b>, which leaves <a> without a closing
    // tag.
    const std::vector<Case> cases = {
        {"attributes in both quote kinds and a text child",
         R"(<a x="1" y='2'>hello</a>)",
         {element(0, "a", {{"x", "\"1\""}, {"y", "'2'"}}, {text(1, "hello")})}},
        {"self-closing children, a quoted value with a space re-joined",
         R"(<a><b/><c k="v w"/></a>)",
         {element(0, "a", {}, {element(1, "b"), element(1, "c", {{"k", "\"v w\""}})})}},
        {"text before an element dropped, after the last one kept",
         "abc<x/> tail ",
         {element(0, "x"), text(0, " tail ")}},
        {"only blanks after the last element", "<x/>  \t ", {element(0, "x")}},
        {"an unclosed element ends the parse", "<a>no end", {}},
        {"an unclosed element keeps what came before it", "<x/><a>no end", {element(0, "x")}},
        {"a bare word joins the next part into one key",
         R"(<a flag b="1"/>)",
         {element(0, "a", {{"flag b", "\"1\""}})}},
        {"an unquoted value closes its group at once", "<a k=v j=w/>", {element(0, "a", {{"k", "v"}, {"j", "w"}})}},
        {"a word without = at the end is dropped", R"(<a b="1" flag/>)", {element(0, "a", {{"b", "\"1\""}})}},
        {"a line break becomes a space",
         "<a\nx=\"1\">one\ntwo</a>",
         {element(0, "a", {{"x", "\"1\""}}, {text(1, "one two")})}},
        {"plain text only", "No XML Metadata", {text(0, "No XML Metadata")}},
        {"empty text", "", {}},
        {"siblings and nesting",
         "<r><p><q>x</q></p><p/></r><s/>",
         {element(0, "r", {}, {element(1, "p", {}, {element(2, "q", {}, {text(3, "x")})}), element(1, "p")}),
          element(0, "s")}},
        {"a \"/>\" after the first \">\" belongs to a later tag",
         "<a>t<b/></a>",
         {element(0, "a", {}, {element(1, "b")})}},
        {"the first closing tag of a name closes the element", "<e><e>x</e></e>", {element(0, "e")}},
        {"a near miss of the closing tag is passed over",
         "<aa><b>t</b></a></aa>",
         {element(0, "aa", {}, {element(1, "b", {}, {text(2, "t")})})}},
        {"a > inside a value ends the tag there, leaving it unclosed", R"(<a v="<b>x</b>"/>)", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseMetadataXml(c.xml), c.expected) << c.name;
    }
}

TEST(MetadataXml, RaisesMalformedForWhatCannotBeRead)
{
    struct Case {
        const char* name;
        std::string xml;
    };
    // Two quotes in a value are fine, three or more are not, and they are counted after parts
    // split at a space have been joined again: "x y"z" has three.
    const std::vector<Case> cases = {
        {"four double quotes in one group", R"(<a k="x"y"z"/>)"},
        {"three quotes across a re-joined group", R"(<a k="x y"z"/>)"},
        {"a < without any >", "<a"},
        {"a < without any > after text", "text < more"},
        {"a > before the first <", "a > b <c/>"},
        {"a second < inside the opening tag reaching its own closing tag", "<a </a>"},
        {"a nested < without > in the children", "<a><b</a>"},
        // The closing tag "</x</x>" overlaps a near miss; found, it leaves "t</x" as children.
        {"a closing tag that overlaps a near miss", "<x</x>t</x</x</x>"},
    };
    for (const Case& c : cases) {
        // Caught by hand and not with EXPECT_THROW, because the message is checked too: it must be
        // the same for every kind of fault.
        try {
            parseMetadataXml(c.xml);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MetadataXmlError& e) {
            EXPECT_STREQ(e.what(), "Malformed XML in Metadata") << c.name;
        }
    }
}

TEST(MetadataXml, StopsAtSixtyFourLevelsOfNesting)
{
    // The elements take depths 0 up to one below the limit, and the text inside the last one sits
    // at the limit itself, which is still allowed.
    const Nodes deepest = parseMetadataXml(nested(kMaxMetadataXmlDepth, "x"));
    ASSERT_EQ(deepest.size(), 1u);
    // Walks down by pointer into deepest, which must outlive the loop. The walk ends at the first
    // node that is not an element.
    const MetadataXmlNode* node = &deepest.front();
    int levels = 0;
    while (const auto* e = std::get_if<MetadataXmlElement>(node)) {
        EXPECT_EQ(e->depth, levels);
        ++levels;
        ASSERT_EQ(e->children.size(), 1u);
        node = &e->children.front();
    }
    EXPECT_EQ(levels, kMaxMetadataXmlDepth);
    EXPECT_EQ(*node, text(kMaxMetadataXmlDepth, "x"));

    // One level too many fails, and so does a self-closing element at the depth where text was
    // still accepted. The 10,000 levels check that far deeper input ends in the same error.
    for (const std::string& xml :
         {nested(kMaxMetadataXmlDepth + 1, "x"), nested(kMaxMetadataXmlDepth, "<s/>"), nested(10000, "")}) {
        EXPECT_THROW(parseMetadataXml(xml), MetadataXmlError) << xml.substr(0, 40);
    }
}

TEST(MetadataXml, ReadsEveryOneOfManySiblings)
{
    std::string siblings = "<list>";
    for (int i = 0; i < 20000; ++i) {
        siblings += "<i n=\"" + std::to_string(i) + "\"/>";
    }
    siblings += "</list> end";
    const Nodes nodes = parseMetadataXml(siblings);
    ASSERT_EQ(nodes.size(), 2u);
    const auto& list = std::get<MetadataXmlElement>(nodes.front());
    ASSERT_EQ(list.children.size(), 20000u);
    // Samples items 0, 4999, 9998, 14997 and 19996, enough to notice lost or reordered siblings.
    for (std::size_t i = 0; i < list.children.size(); i += 4999) {
        const auto& item = std::get<MetadataXmlElement>(list.children[i]);
        EXPECT_EQ(item.attributes.front().value, "\"" + std::to_string(i) + "\"");
    }
    EXPECT_EQ(nodes.back(), text(0, " end"));
}

TEST(MetadataXml, TextFormsNameTypesLengthsAndIndices)
{
    const Nodes nodes = parseMetadataXml(R"(<a x="1">hi</a>)");
    // Lists print their type, their length and each index in yellow by terminal escape codes. The
    // depth is not part of this text, which is why it is checked separately below.
    EXPECT_EQ(toString(nodes.front()), "<a List<MetadataXmlAttribute>(1) [\x1b[33m0\x1b[0m: x=\"1\"]>"
                                       "List<MetadataXmlNode>(1) [\x1b[33m0\x1b[0m: hi]</a>");
    EXPECT_EQ(nodeDepth(std::get<MetadataXmlElement>(nodes.front()).children.front()), 1);
}

} // namespace
} // namespace qrw
