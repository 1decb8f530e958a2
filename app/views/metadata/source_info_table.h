#pragma once

#include "capture_sources.h"
#include "source_info_rows.h"
#include "source_stats.h"
#include "state_holder.h"

#include <QColor>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;

namespace qrw {

// The colour a row's value is shown in: none grey, a real blue, a fraction
// amber, a size green, a text white.
QColor sourceInfoValueColor(const SourceInfoValue& value);

// The list of what is known about the current source, as labels and
// coloured values; as high as its rows need, empty without a source. It
// follows the current source and the source statistics; a new frame only
// changes the value texts. Names and addresses come from the network, so
// every text is shown as plain text. UI thread.
class SourceInfoTable : public QWidget {
    Q_OBJECT
public:
    SourceInfoTable(StateHolder<std::optional<CaptureSource>>& source, StateHolder<SourceStats>& stats,
                    QWidget* parent = nullptr);

    const std::vector<SourceInfoRow>& rows() const { return m_rows; }
    // The label and value widgets of a row, for tests.
    QLabel* labelAt(int row) const;
    QLabel* valueAt(int row) const;

private:
    void rebuild();

    StateHolder<std::optional<CaptureSource>>& m_source;
    StateHolder<SourceStats>& m_stats;
    QGridLayout* m_grid;
    std::vector<SourceInfoRow> m_rows;
    std::vector<QLabel*> m_labels;
    std::vector<QLabel*> m_values;
    std::vector<QColor> m_valueColors;
    StateWatch m_sourceWatch;
    StateWatch m_statsWatch;
};

} // namespace qrw
