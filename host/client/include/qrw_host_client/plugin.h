#pragma once

namespace qrw::host {

// Base of every plug-in object that a registrar owns.
class Plugin {
public:
    virtual ~Plugin() = default;
};

} // namespace qrw::host
