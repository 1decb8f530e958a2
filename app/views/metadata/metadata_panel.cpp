/*
 * Stacks a title, the source table and the XML view in one column, hands that column to a closable
 * panel that fills the widget, and shows or hides the XML view as the source changes.
 */
#include "metadata_panel.h"

#include "app_style.h"
#include "closable_panel.h"
#include "metadata_xml_view.h"
#include "plain_text_label.h"
#include "source_info_table.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qrw {

namespace {
constexpr int kTitleSize = 35;
constexpr int kPadding = 8;
} // namespace

MetadataPanel::MetadataPanel(Inputs inputs, std::function<void()> onClose, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("metadataPanel"));
    setFixedWidth(panelWidth);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kPadding);
    auto* title = plainTextLabel(QStringLiteral("Metadata"), baseTextStyle().withSize(kTitleSize), column);
    m_table = new SourceInfoTable(inputs.source, inputs.stats, column);
    m_xml = new MetadataXmlView(inputs.metadata, column);
    layout->addWidget(title);
    layout->addWidget(m_table);
    layout->addWidget(m_xml);
    layout->addStretch(1);

    m_panel = new ClosablePanel(std::move(onClose), column, Qt::AlignTop | Qt::AlignRight, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);

    // The source already present is applied first, later changes through the watch. Both reach
    // m_xml, so they must come after it is created.
    followSource(inputs.source.read());
    m_sourceWatch = inputs.source.watch([this](const std::optional<CaptureSource>& source) { followSource(source); });
}

void MetadataPanel::followSource(const std::optional<CaptureSource>& source)
{
    // With no source the first test fails, so the empty optional is not dereferenced and the view
    // is hidden.
    m_xml->setVisible(source && std::holds_alternative<NdiSource>(*source));
}

} // namespace qrw
