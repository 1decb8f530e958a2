#pragma once

#include "state_holder.h"
#include "vectorscope_graticule_painter.h"

#include <functional>
#include <optional>

namespace qrw {

// Feeds the vectorscope view its graticule painter: rebuilt from the
// settings and the colour space of the running source on every change of
// either, that is with every frame, and handed on only when it asks for a
// repaint. UI thread.
class VectorscopeGraticule {
public:
    using Show = std::function<void(const VectorscopeGraticulePainter&)>;

    explicit VectorscopeGraticule(Show show);

    const VectorscopeGraticulePainter& painter() const { return *m_painter; }
    int rebuildCount() const { return m_rebuilds; }
    int repaintCount() const { return m_repaints; }

private:
    void rebuild();

    Show m_show;
    std::optional<VectorscopeGraticulePainter> m_painter;
    int m_rebuilds = 0;
    int m_repaints = 0;
    StateWatch m_settingsWatch;
    StateWatch m_statsWatch;
    StateWatch m_frameWatch;
};

} // namespace qrw
