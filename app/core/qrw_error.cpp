/*
 * Composes m_text from m_message, since the parameter is already moved from.
 */
#include "qrw_error.h"

#include "app_errors.h"

namespace qrw {

QRWError::QRWError(std::string message)
    : m_message(std::move(message)), m_stackTrace(captureStackTrace(2)), m_text("QRWError: " + m_message)
{}

} // namespace qrw
