#pragma once

#include "colormap_stop.h"
#include "state_holder.h"

#include <functional>

namespace qrw {

// The current false-colour colormap, which the legend shows and both renderer
// instances apply. Every change goes to the renderer as it is told to the
// watchers, so the picture, the still and the legend never disagree. Its
// first value is defaultColormap, uploaded when the holder is created. UI
// thread only.
class ColormapState {
public:
    using Upload = std::function<void(const Colormap&)>;

    // Uploads defaultColormap through `upload` at once.
    explicit ColormapState(Upload upload);

    // The process's colormap, uploading to RendererService::instance().
    static ColormapState& instance();

    const Colormap& colormap() const { return m_colormap.read(); }
    // Watchers are told, then the colormap is uploaded.
    void setColormap(Colormap colormap);

    [[nodiscard]] StateWatch watch(StateHolder<Colormap>::Watcher watcher)
    {
        return m_colormap.watch(std::move(watcher));
    }

private:
    Upload m_upload;
    StateHolder<Colormap> m_colormap;
};

} // namespace qrw
