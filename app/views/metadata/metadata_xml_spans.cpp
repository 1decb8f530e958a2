#include "metadata_xml_spans.h"

namespace qrw {

namespace {

void appendSpans(const MetadataXmlNode& node, const TextStyle& style, StyledText& out)
{
    const TextStyle white = style.withColor(Qt::white);
    if (const auto* text = std::get_if<MetadataXmlText>(&node)) {
        out.push_back({QString::fromStdString(text->text), white});
        return;
    }
    const auto& element = std::get<MetadataXmlElement>(node);
    const TextStyle name = style.withColor(metadataNameColor);
    const QString indent(std::max(element.depth, 0), QLatin1Char(' '));
    const QString elementName = QString::fromStdString(element.name);
    out.push_back({indent + QStringLiteral("<"), white});
    out.push_back({elementName, name});
    for (const MetadataXmlAttribute& attribute : element.attributes) {
        out.push_back({QStringLiteral(" "), white});
        out.push_back({QString::fromStdString(attribute.key), style.withColor(metadataKeyColor)});
        out.push_back({QStringLiteral("="), white});
        out.push_back({QString::fromStdString(attribute.value), style.withColor(metadataValueColor)});
    }
    if (element.children.empty()) {
        out.push_back({QStringLiteral("/>\n"), white});
        return;
    }
    const bool inline_ = std::holds_alternative<MetadataXmlText>(element.children.front());
    out.push_back({inline_ ? QStringLiteral(">") : QStringLiteral(">\n"), white});
    for (const MetadataXmlNode& child : element.children) {
        appendSpans(child, style, out);
    }
    out.push_back({(inline_ ? QString() : indent) + QStringLiteral("</"), white});
    out.push_back({elementName, name});
    out.push_back({QStringLiteral(">\n"), white});
}

} // namespace

StyledText metadataXmlSpans(const MetadataXmlNode& node, const TextStyle& style)
{
    StyledText out;
    appendSpans(node, style, out);
    return out;
}

StyledText metadataXmlText(const std::vector<MetadataXmlNode>& nodes, const TextStyle& style)
{
    StyledText out;
    for (const MetadataXmlNode& node : nodes) {
        appendSpans(node, style, out);
    }
    return out;
}

} // namespace qrw
