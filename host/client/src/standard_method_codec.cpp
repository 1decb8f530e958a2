/*
 * Frames method calls and their replies out of values of the message codec. A call is the method
 * name followed by the arguments; a reply is an envelope byte followed by either one result or by
 * code, message and details. An empty reply has no envelope at all and means "not implemented".
 * Decoding demands that the bytes end exactly where the last value does. A bad call throws
 * CodecError to the caller, while a bad reply is delivered as an error to the MethodResult.
 */
#include "qrw_host_client/standard_method_codec.h"

#include "qrw_host_client/byte_reader.h"
#include "qrw_host_client/standard_message_codec.h"

namespace qrw::host {
namespace {

void expectEnd(const ByteReader& reader, const char* what)
{
    if (!reader.atEnd()) {
        throw CodecError(std::to_string(reader.remaining()) + " bytes left after the " + what);
    }
}

} // namespace

std::vector<std::uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    std::vector<std::uint8_t> out;
    StandardMessageCodec::write(out, Value(call.method));
    StandardMessageCodec::write(out, call.arguments);
    return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    Value name = StandardMessageCodec::read(reader);
    const auto* method = name.getIf<std::string>();
    // `method` points into `name`, so `name` has to live until the text is copied into the call.
    if (!method)
        throw CodecError("method name is " + describe(name) + ", expected a string");
    MethodCall call{*method, StandardMessageCodec::read(reader)};
    expectEnd(reader, "method call");
    return call;
}

std::vector<std::uint8_t> StandardMethodCodec::encodeSuccessEnvelope(const Value& result)
{
    std::vector<std::uint8_t> out{kSuccessEnvelope};
    StandardMessageCodec::write(out, result);
    return out;
}

std::vector<std::uint8_t> StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::string& message,
                                                                   const Value& details)
{
    std::vector<std::uint8_t> out{kErrorEnvelope};
    StandardMessageCodec::write(out, Value(code));
    // An empty message travels as null, and decodeEnvelope turns null back into an empty string,
    // so the two can't be told apart afterwards.
    StandardMessageCodec::write(out, message.empty() ? Value() : Value(message));
    StandardMessageCodec::write(out, details);
    return out;
}

void StandardMethodCodec::decodeEnvelope(std::span<const std::uint8_t> bytes, MethodResult& result)
{
    if (bytes.empty()) {
        result.notImplemented();
        return;
    }
    // The success and error calls lie inside the try block as well. If one of them throws a
    // CodecError, the error call in the catch does nothing, because MethodResult has already
    // marked itself as answered.
    try {
        ByteReader reader(bytes);
        const std::uint8_t kind = reader.readByte();
        if (kind == kSuccessEnvelope) {
            Value value = StandardMessageCodec::read(reader);
            // Checked before the result is reported, so a reply with extra bytes arrives as
            // kMalformedReply and not as a success.
            expectEnd(reader, "success envelope");
            result.success(value);
            return;
        }
        if (kind != kErrorEnvelope)
            throw CodecError("unknown envelope " + std::to_string(kind));
        // The three values are read in the order encodeErrorEnvelope wrote them, and their types
        // are checked only after the end of the input.
        const Value code = StandardMessageCodec::read(reader);
        const Value message = StandardMessageCodec::read(reader);
        const Value details = StandardMessageCodec::read(reader);
        expectEnd(reader, "error envelope");
        const auto* codeText = code.getIf<std::string>();
        const auto* messageText = message.getIf<std::string>();
        if (!codeText)
            throw CodecError("error code is " + describe(code) + ", expected a string");
        // Null is a valid message; other kinds that are not strings are refused.
        if (!messageText && !message.isNull()) {
            throw CodecError("error message is " + describe(message) + ", expected a string or null");
        }
        result.error(*codeText, messageText ? *messageText : std::string(), details);
    } catch (const CodecError& e) {
        result.error(kMalformedReply, e.what());
    }
}

} // namespace qrw::host
