#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qrw_host_client/method_call.h"
#include "qrw_host_client/method_result.h"
#include "qrw_host_client/value.h"

namespace qrw::host {

// The standard method codec, on top of the standard message codec.
//
// A call is two values: the method name as a string, then the arguments.
// A reply ("envelope") is one of:
//   0x00, value                               success with that value
//   0x01, code string, message (string or null), details value   error
//   no bytes at all                           not implemented
class StandardMethodCodec {
public:
    static constexpr std::uint8_t kSuccessEnvelope = 0x00;
    static constexpr std::uint8_t kErrorEnvelope = 0x01;

    static std::vector<std::uint8_t> encodeMethodCall(const MethodCall& call);
    // Raises CodecError for a malformed call.
    static MethodCall decodeMethodCall(std::span<const std::uint8_t> bytes);

    static std::vector<std::uint8_t> encodeSuccessEnvelope(const Value& result);
    static std::vector<std::uint8_t> encodeErrorEnvelope(const std::string& code, const std::string& message,
                                                         const Value& details);

    // Hands a reply to `result`. A malformed reply becomes the error
    // kMalformedReply with the decoder's text as its message.
    static void decodeEnvelope(std::span<const std::uint8_t> bytes, MethodResult& result);

    static constexpr const char* kMalformedReply = "malformed_reply";
};

} // namespace qrw::host
