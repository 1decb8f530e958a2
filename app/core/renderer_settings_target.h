#pragma once

namespace qrw {

struct AppSettings;

// What loading the settings file hands to the renderer: the stored GPU choice
// and the LUT switch of both renderer instances. The renderer service
// implements it.
class RendererSettingsTarget {
public:
    virtual ~RendererSettingsTarget() = default;
    virtual void applyRendererSettings(const AppSettings& settings) = 0;
};

} // namespace qrw
