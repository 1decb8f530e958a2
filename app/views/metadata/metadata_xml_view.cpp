#include "metadata_xml_view.h"

#include "app_errors.h"
#include "app_logger.h"
#include "crash_reporter.h"
#include "metadata_xml_spans.h"
#include "one_shot_job.h"

#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qrw {

namespace {

void reportParseFailure(const std::exception& error)
{
    logError("Failed to parse metadata XML: " + std::string(error.what()));
    crashReporter().captureException(error, captureStackTrace());
}

} // namespace

MetadataXmlView::MetadataXmlView(MetadataState& state, QWidget* parent) : QWidget(parent), m_text(new QTextEdit(this))
{
    setObjectName(QStringLiteral("metadataXmlView"));
    setFixedHeight(boxHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(m_text);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFocusPolicy(Qt::NoFocus);
    // Long attribute lines wrap inside the panel instead of scrolling sideways.
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    m_text->document()->setUndoRedoEnabled(false);
    m_text->document()->setDocumentMargin(0);
    show(state.read());
    m_watch = state.watch([this](const XMLMetadata& metadata) { show(metadata); });
}

TextStyle MetadataXmlView::baseStyle()
{
    return textMono().withSize(15);
}

// A message's text, or why it has none.
struct MetadataXmlView::ReadResult {
    StyledText text;
    std::exception_ptr failure;
    std::string error; // set by the job runner when the job itself raised
};

MetadataXmlView::ReadResult MetadataXmlView::readText(const std::string& message, const TextStyle& style)
{
    // Whatever goes wrong with a text from outside, the panel stays up.
    try {
        return {metadataXmlText(message, style, shownBytesLimit), nullptr, {}};
    } catch (...) {
        return {{}, std::current_exception(), {}};
    }
}

void MetadataXmlView::show(const XMLMetadata& metadata)
{
    const std::uint64_t generation = ++m_generation;
    if (metadata.message.size() <= synchronousBytesLimit) {
        showResult(readText(metadata.message, baseStyle()));
        return;
    }
    // A later message, shown or read meanwhile, wins over this one.
    runOneShotJob<ReadResult>(
        this, [message = metadata.message, style = baseStyle()] { return readText(message, style); },
        [this, generation](ReadResult result) {
            if (generation == m_generation) {
                showResult(std::move(result));
            }
        });
}

void MetadataXmlView::showResult(ReadResult result)
{
    m_shown = std::move(result.text);
    if (!result.error.empty()) {
        reportParseFailure(std::runtime_error(result.error));
    } else if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (const std::exception& e) {
            reportParseFailure(e);
        } catch (...) {
            reportParseFailure(std::runtime_error("unknown error"));
        }
    }
    m_text->clear();
    QTextCursor cursor(m_text->document());
    // One edit: the document is laid out once, not after every run.
    cursor.beginEditBlock();
    insertStyledText(cursor, m_shown);
    cursor.endEditBlock();
    ++m_shownCount;
}

} // namespace qrw
