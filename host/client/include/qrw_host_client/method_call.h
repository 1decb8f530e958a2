#pragma once

#include <string>

#include "qrw_host_client/value.h"

namespace qrw::host {

// One call on a method channel: the method's name and its arguments.
struct MethodCall {
    std::string method;
    Value arguments;
};

} // namespace qrw::host
