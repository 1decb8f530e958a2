/*
 * Keeps a two-column grid of labels and coloured values in step with two state holders. Both
 * watches lead to the same rebuild, which asks sourceInfoRows for the rows and compares their
 * labels with those on show. Widgets are made anew only when the labels differ; otherwise the
 * texts, and the colours that changed, go into the existing ones. The label, value and colour
 * vectors run parallel to the rows, so one index serves them all.
 */
#include "source_info_table.h"

#include "app_style.h"
#include "wrapping_label.h"

#include <QGridLayout>
#include <QLabel>

namespace qrw {

namespace {

constexpr int kTextSize = 15;

// The application's style sheet sets a family and a colour on every widget:
// a label's own sheet is what holds its style.
void styleLabel(QLabel& label, const TextStyle& style, const char* padding)
{
    label.setFont(style.font());
    label.setStyleSheet(
        QStringLiteral("QLabel { %1 padding: %2; background: transparent; }").arg(style.css(), QLatin1String(padding)));
}

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Values do not count here, so a row whose value alone changed keeps its widgets. Lists of
// different length are unequal, as std::equal gets both ends.
bool sameLabels(const std::vector<SourceInfoRow>& a, const std::vector<SourceInfoRow>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SourceInfoRow& x, const SourceInfoRow& y) { return x.label == y.label; });
}

} // namespace

QColor sourceInfoValueColor(const SourceInfoValue& value)
{
    struct Visitor {
        QColor operator()(std::monostate) const { return {158, 158, 158}; }
        QColor operator()(const std::string&) const { return Qt::white; }
        QColor operator()(double) const { return {33, 150, 243}; }
        QColor operator()(const SourceInfoFraction&) const { return {255, 193, 7}; }
        QColor operator()(const SourceInfoSize&) const { return {76, 175, 80}; }
    };
    return std::visit(Visitor{}, value);
}

SourceInfoTable::SourceInfoTable(StateHolder<std::optional<CaptureSource>>& source, StateHolder<SourceStats>& stats,
                                 QWidget* parent)
    : QWidget(parent), m_source(source), m_stats(stats), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("sourceInfoTable"));
    // Maximum makes the height of the size hint the upper limit, so spare room below is not spread
    // between the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setColumnStretch(1, 1);
    rebuild();
    m_sourceWatch = m_source.watch([this](const auto&) { rebuild(); });
    m_statsWatch = m_stats.watch([this](const auto&) { rebuild(); });
}

QLabel* SourceInfoTable::labelAt(int row) const
{
    // at() throws std::out_of_range for a row that does not exist; a negative row turns into a
    // huge index and throws too.
    return m_labels.at(static_cast<std::size_t>(row));
}

QLabel* SourceInfoTable::valueAt(int row) const
{
    return m_values.at(static_cast<std::size_t>(row));
}

void SourceInfoTable::rebuild()
{
    std::vector<SourceInfoRow> rows = sourceInfoRows(m_source.read(), m_stats.read());
    if (!sameLabels(rows, m_rows)) {
        // Deleting a child widget also takes it out of the grid, so the cells are free for the new
        // ones.
        for (QLabel* label : m_labels) {
            delete label;
        }
        for (QLabel* value : m_values) {
            delete value;
        }
        m_labels.clear();
        m_values.clear();
        m_valueColors.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QLabel* label = plainLabel(this);
            styleLabel(*label, textBody().withSize(kTextSize), "4px 4px 4px 8px");
            label->setText(QString::fromStdString(rows[i].label));
            // Names and addresses can be longer than the panel is wide, in one token.
            QLabel* value = new WrappingLabel(this);
            // An invalid colour equals none that sourceInfoValueColor returns, so the loop below
            // is sure to style the new value label.
            m_valueColors.emplace_back();
            m_grid->addWidget(label, static_cast<int>(i), 0);
            m_grid->addWidget(value, static_cast<int>(i), 1);
            m_labels.push_back(label);
            m_values.push_back(value);
        }
    }
    // Equal labels mean equal counts, so m_values has an entry for each row whether or not the
    // widgets were just rebuilt.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_values[i]->setText(QString::fromStdString(sourceInfoValueText(rows[i].value)));
        // A new sheet restyles the label: only when its colour changes, not every frame.
        const QColor color = sourceInfoValueColor(rows[i].value);
        if (m_valueColors[i] != color) {
            m_valueColors[i] = color;
            styleLabel(*m_values[i], textMono().withSize(kTextSize).withColor(color), "4px");
        }
    }
    // Last, since the comparison above needs the previous rows and the loop still reads the new
    // ones.
    m_rows = std::move(rows);
}

} // namespace qrw
