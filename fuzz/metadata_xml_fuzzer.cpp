// The metadata XML reader on any text a sender may put on the network, as
// the metadata worker passes it on: the worker's reader refuses a frame
// that is not UTF-8 and keeps every other byte for byte; then nodes or the
// parser's one error, never a crash, and never deeper than its bound; and
// the view's text, read straight from the XML, within its limit.

#include "metadata_worker.h"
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
    std::string sent(reinterpret_cast<const char*>(data), size);
    NDIlib_metadata_frame_t frame{};
    frame.length = static_cast<int>(size);
    frame.p_data = sent.data();
    const qrw::MetadataFrameRead read = qrw::readMetadataFrame(frame);
    if (!read.message) {
        if (read.error.empty() || qrw::isValidUtf8(sent)) {
            __builtin_trap(); // refused without a reason, or a text a sender may send
        }
        return 0;
    }
    if (read.message->text != sent) {
        __builtin_trap();
    }
    try {
        for (const auto& node : qrw::parseMetadataXml(std::string_view(read.message->text))) {
            checkDepth(node, 0);
            (void)qrw::toString(node);
        }
    } catch (const qrw::MetadataXmlError&) {}
    const std::string_view text(read.message->text);
    try {
        std::size_t bytes = 0;
        for (const qrw::StyledRun& run : qrw::metadataXmlText(text, qrw::TextStyle{}, kShownLimit)) {
            bytes += static_cast<std::size_t>(run.text.toUtf8().size());
        }
        // The limit, and the line saying what was left out.
        if (bytes > kShownLimit + 64) {
            __builtin_trap();
        }
    } catch (const qrw::MetadataXmlError&) {}
    return 0;
}
