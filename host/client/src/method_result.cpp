/*
 * Lets a method call be answered once: the first of the three answers reaches its hook, and later
 * ones are ignored without an error.
 */
#include "qrw_host_client/method_result.h"

namespace qrw::host {

void MethodResult::success(const Value& result)
{
    if (m_answered)
        return;
    // Set before the hook runs, so an answer given from inside the hook, or after it has thrown,
    // is ignored.
    m_answered = true;
    onSuccess(result);
}

void MethodResult::error(const std::string& code, const std::string& message, const Value& details)
{
    if (m_answered)
        return;
    m_answered = true;
    onError(code, message, details);
}

void MethodResult::notImplemented()
{
    if (m_answered)
        return;
    m_answered = true;
    onNotImplemented();
}

} // namespace qrw::host
