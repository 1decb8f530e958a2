/*
 * Turns changes of the settings, the source statistics and the shown frame size into calls of
 * m_show with a new painter. All three watches lead to rebuild, which reads the current state
 * itself and stops when the picture would be the same.
 */
#include "vectorscope_graticule.h"

#include "app_settings_notifier.h"
#include "color_space_label.h"
#include "live_road_state.h"

namespace qrw {

VectorscopeGraticule::VectorscopeGraticule(Show show) : m_show(std::move(show))
{
    m_settingsWatch = AppSettingsNotifier::instance().watch([this](const AppSettings&) { rebuild(); });
    m_statsWatch = sourceStatsProvider().watch([this](const SourceStats&) { rebuild(); });
    m_frameWatch = shownFrameSizeProvider().watch([this](const ShownFrameSize&) { rebuild(); });
    // Fills m_painter, which painter() dereferences, and calls m_show while the constructor is
    // still running.
    rebuild();
}

void VectorscopeGraticule::rebuild()
{
    ++m_rebuilds;
    const AppSettings& settings = AppSettingsNotifier::instance().state();
    VectorscopeGraticulePainter next(settings.vScopeScale,
                                     geometryColorSpace(frameColorSpace(settings, shownFrameSizeProvider().read())),
                                     settings.coloredVectorscopeBoxes, settings.showSMPTEVectorscopeBoxes);
    if (m_painter && !next.shouldRepaint(*m_painter)) {
        return;
    }
    m_painter = next;
    ++m_repaints;
    m_show(*m_painter);
}

} // namespace qrw
