// The metadata XML reader on any text a sender may put on the network: nodes
// or its one error, never a crash, and never deeper than its bound.

#include "metadata_xml.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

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
    return 0;
}
