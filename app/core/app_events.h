#pragma once

#include "app_event.h"

#include <string>

namespace qrw {

// The argument of the error notice: the message as the caller passed it,
// without the error suffix that the log entry carries.
struct ErrorNoticeArgs {
    std::string message;
    bool operator==(const ErrorNoticeArgs&) const = default;
};

// The application-wide events that belong to no single state holder.
// UI thread only.
struct AppEvents {
    AppEvent<> logUpdated;
    AppEvent<> logCountersReset;
    AppEvent<> errorLogged;
    AppEvent<ErrorNoticeArgs> errorNotice;
    AppEvent<> renderParametersChanged;

    // The process's events, created on first use.
    static AppEvents& instance();
};

} // namespace qrw
