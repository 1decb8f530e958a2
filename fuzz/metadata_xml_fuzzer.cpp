// The metadata XML reader on any text a sender may put on the network: nodes
// or its one error, never a crash, and never deeper than its bound; and the
// view's text, read straight from the XML, within its limit.

#include "metadata_xml.h"
#include "metadata_xml_spans.h"
#include "metadata_xml_view.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

constexpr std::size_t kShownLimit = qrw::MetadataXmlView::shownBytesLimit;

void checkDepth(const qrw::MetadataXmlNode& node, int depth)
{
    if (qrw::nodeDepth(node) != depth || depth > qrw::kMaxMetadataXmlDepth) {
        __builtin_trap();
    }
    if (const auto* element = std::get_if<qrw::MetadataXmlElement>(&node)) {
        for (const auto& child : element->children) {
            checkDepth(child, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        for (const auto& node : qrw::parseMetadataXml(std::string_view(reinterpret_cast<const char*>(data), size))) {
            checkDepth(node, 0);
            (void)qrw::toString(node);
        }
    } catch (const qrw::MetadataXmlError&) {
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        std::size_t bytes = 0;
        for (const qrw::StyledRun& run : qrw::metadataXmlText(text, qrw::TextStyle{}, kShownLimit)) {
            bytes += static_cast<std::size_t>(run.text.toUtf8().size());
        }
        // The limit, and the line saying what was left out.
        if (bytes > kShownLimit + 64) {
            __builtin_trap();
        }
    } catch (const qrw::MetadataXmlError&) {
    }
    return 0;
}
