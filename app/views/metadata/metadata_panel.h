#pragma once

#include "capture_sources.h"
#include "metadata_state.h"
#include "source_stats.h"
#include "state_holder.h"

#include <QWidget>

#include <functional>

namespace qrw {

class ClosablePanel;
class MetadataXmlView;
class SourceInfoTable;

// The metadata side panel, 400 px wide: the title "Metadata", the source
// information table and, only while the current source is an NDI source,
// the metadata XML view under it. Escape closes it through `onClose`. UI thread.
class MetadataPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 400;

    struct Inputs {
        StateHolder<std::optional<CaptureSource>>& source;
        StateHolder<SourceStats>& stats;
        MetadataState& metadata;
    };

    MetadataPanel(Inputs inputs, std::function<void()> onClose, QWidget* parent = nullptr);

    ClosablePanel& panel() { return *m_panel; }
    SourceInfoTable& table() { return *m_table; }
    MetadataXmlView& xmlView() { return *m_xml; }

private:
    void followSource(const std::optional<CaptureSource>& source);

    ClosablePanel* m_panel;
    SourceInfoTable* m_table;
    MetadataXmlView* m_xml;
    StateWatch m_sourceWatch;
};

} // namespace qrw
