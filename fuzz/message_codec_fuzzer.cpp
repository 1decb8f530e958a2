// The standard message codec on any bytes: a value or a CodecError, and a
// value it decoded encodes and decodes again.

#include "qrw_host_client/standard_message_codec.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qrw::host::StandardMessageCodec;
    try {
        const qrw::host::Value value = StandardMessageCodec::decode(std::span(data, size));
        const auto again = StandardMessageCodec::encode(value);
        (void)StandardMessageCodec::decode(again);
    } catch (const qrw::host::CodecError&) {
    }
    return 0;
}
