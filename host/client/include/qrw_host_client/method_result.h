#pragma once

#include <functional>
#include <string>

#include "qrw_host_client/value.h"

namespace qrw::host {

// The answer to one method call, given at most once and possibly long after
// the call returned (the object may be moved anywhere on the UI thread and
// answered later). Further answers after the first are ignored.
class MethodResult {
public:
    virtual ~MethodResult() = default;

    void success(const Value& result = Value());
    void error(const std::string& code, const std::string& message = {}, const Value& details = Value());
    void notImplemented();

    bool answered() const { return m_answered; }

protected:
    virtual void onSuccess(const Value& result) = 0;
    virtual void onError(const std::string& code, const std::string& message, const Value& details) = 0;
    virtual void onNotImplemented() = 0;

private:
    bool m_answered = false;
};

// A result that hands each kind of answer to a function; missing functions
// drop that answer.
class MethodResultFunctions final : public MethodResult {
public:
    using Success = std::function<void(const Value&)>;
    using Error = std::function<void(const std::string& code, const std::string& message, const Value& details)>;
    using NotImplemented = std::function<void()>;

    MethodResultFunctions(Success success, Error error, NotImplemented notImplemented)
        : m_success(std::move(success)), m_error(std::move(error)), m_notImplemented(std::move(notImplemented))
    {}

protected:
    void onSuccess(const Value& result) override
    {
        if (m_success)
            m_success(result);
    }
    void onError(const std::string& code, const std::string& message, const Value& details) override
    {
        if (m_error)
            m_error(code, message, details);
    }
    void onNotImplemented() override
    {
        if (m_notImplemented)
            m_notImplemented();
    }

private:
    Success m_success;
    Error m_error;
    NotImplemented m_notImplemented;
};

} // namespace qrw::host
