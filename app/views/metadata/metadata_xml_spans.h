#pragma once

#include "metadata_xml.h"
#include "styled_text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qrw {

inline const QColor metadataNameColor{0xFF, 0x98, 0x00};
inline const QColor metadataKeyColor{0x21, 0x96, 0xF3};
inline const QColor metadataValueColor{0x4C, 0xAF, 0x50};

// One node as coloured text: a text node as its text in white; an element
// indented by one space per level of depth, its name orange, attribute keys
// blue and values green, the rest white. An element whose first child is
// text stays on one line; other children stand one per line between the
// opening and the closing tag.
StyledText metadataXmlSpans(const MetadataXmlNode& node, const TextStyle& style);

// The whole view's text: every top-level node one after the other.
StyledText metadataXmlText(const std::vector<MetadataXmlNode>& nodes, const TextStyle& style);

// The same text straight from the XML, without keeping its nodes, and at
// most `limit` bytes of it (UTF-8), cut at a whole character and followed by
// metadataLeftOutLine on a line of its own. Raises MetadataXmlError as
// parseMetadataXml does.
StyledText metadataXmlText(std::string_view xml, const TextStyle& style, std::size_t limit);

// "… 12 more lines not shown".
std::string metadataLeftOutLine(std::size_t lines);

} // namespace qrw
