#pragma once

#include "metadata_xml.h"
#include "styled_text.h"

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

} // namespace qrw
