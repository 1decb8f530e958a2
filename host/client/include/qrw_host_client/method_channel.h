#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qrw_host_client/binary_messenger.h"
#include "qrw_host_client/method_call.h"
#include "qrw_host_client/method_result.h"

namespace qrw::host {

// A named channel that speaks the standard method codec over a messenger,
// in both directions. UI thread only. The channel's handler is removed when
// the channel goes away.
class MethodChannel {
public:
    using CallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

    MethodChannel(BinaryMessenger& messenger, std::string name);
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;
    ~MethodChannel();

    const std::string& name() const { return m_name; }

    // Serves calls from the other end. A call that cannot be decoded is
    // answered with the error kMalformedCall; an empty handler stops serving.
    void setMethodCallHandler(CallHandler handler);

    // Calls the other end; `result` (may be null) gets the answer later.
    void invokeMethod(const std::string& method, Value arguments, std::unique_ptr<MethodResult> result = nullptr);

    static constexpr const char* kMalformedCall = "malformed_call";

private:
    BinaryMessenger& m_messenger;
    std::string m_name;
    bool m_serving = false;
};

} // namespace qrw::host
