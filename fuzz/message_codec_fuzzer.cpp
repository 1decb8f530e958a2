// What the program decodes from the channel, on any bytes: a method call
// (decodeMethodCall) or a CodecError, and a reply (decodeEnvelope) that is
// answered exactly once, success, error or not implemented, a malformed one
// as the error "malformed_reply". A call it decoded encodes and decodes again
// to the same method.

#include "qrw_host_client/standard_message_codec.h"
#include "qrw_host_client/standard_method_codec.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qrw::host::StandardMethodCodec;
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const qrw::host::MethodCall call = StandardMethodCodec::decodeMethodCall(bytes);
        const auto again = StandardMethodCodec::encodeMethodCall(call);
        if (StandardMethodCodec::decodeMethodCall(again).method != call.method) {
            __builtin_trap();
        }
    } catch (const qrw::host::CodecError&) {}

    int answers = 0;
    qrw::host::MethodResultFunctions result(
        [&](const qrw::host::Value&) { ++answers; },
        [&](const std::string&, const std::string&, const qrw::host::Value&) { ++answers; }, [&] { ++answers; });
    StandardMethodCodec::decodeEnvelope(bytes, result);
    if (answers != 1) {
        __builtin_trap();
    }
    return 0;
}
