/*
 * Holds the current colormap and hands it to an upload function at construction and after each
 * replacement.
 */
#include "colormap_state.h"

#include "false_color_presets.h"
#include "renderer_service.h"

namespace qrw {

ColormapState::ColormapState(Upload upload) : m_upload(std::move(upload)), m_colormap(defaultColormap())
{
    m_upload(m_colormap.read());
}

ColormapState& ColormapState::instance()
{
    static ColormapState state(
        [](const Colormap& colormap) { RendererService::instance().setFalseColorMap(colormap); });
    return state;
}

void ColormapState::setColormap(Colormap colormap)
{
    m_colormap.replace(std::move(colormap));
    // The argument was moved from above, so the upload reads the holder.
    m_upload(m_colormap.read());
}

} // namespace qrw
