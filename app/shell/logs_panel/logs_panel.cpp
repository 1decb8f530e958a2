#include "logs_panel.h"

#include "app_logger.h"
#include "app_style.h"
#include "closable_panel.h"
#include "log_entry_text.h"
#include "open_folder_button.h"
#include "plain_text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace qrw {

namespace {

constexpr int kTitleSize = 35;
constexpr int kTextSize = 15;
constexpr int kPadding = 8;
// A few lines stay in sight however low the panel's space.
constexpr int kMinBodyHeight = 100;

// The body asks for its full height and takes less where the panel has less.
class LogsText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), LogsPanel::bodyHeight}; }
};

} // namespace

LogsPanel::LogsPanel(AppLogger& logger, AppEvents& events, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_logger(logger), m_events(events)
{
    setObjectName(QStringLiteral("logsPanel"));
    // Narrower where the main screen has less room beside the picture.
    setMaximumWidth(panelWidth);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kPadding);

    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    auto* title = plainTextLabel(QStringLiteral("Logs"), baseTextStyle().withSize(kTitleSize), column);
    m_header->addWidget(title);
    m_header->addStretch(1);
    layout->addLayout(m_header);

    // Lays out only the lines it shows, so a rebuild costs the text, not its layout.
    m_body = new LogsText(column);
    m_body->setObjectName(QStringLiteral("logsText"));
    m_body->setMinimumHeight(kMinBodyHeight);
    m_body->setMaximumHeight(bodyHeight);
    m_body->setReadOnly(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Stack traces hold tokens wider than the box: break them anywhere, so no
    // horizontal bar lies over the last line.
    m_body->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->document()->setUndoRedoEnabled(false);
    m_body->document()->setDocumentMargin(0);
    // 40 % of #1565E6 under a selection.
    m_body->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none;"
                                         " selection-background-color: rgba(21, 101, 230, 102);"
                                         " selection-color: white; }"));
    layout->addWidget(m_body);

    QScrollBar* bar = m_body->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (!m_placing) {
            m_followEnd = showsEnd();
        }
    });
    // The document is laid out in steps; its end moves after each.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { keepEnd(); });

    m_panel = new ClosablePanel(std::move(onClose), column, Qt::AlignTop | Qt::AlignRight, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);

    rebuild();
    // After the first pass of the event loop, as the panel's first frame.
    QTimer::singleShot(0, this, [this] { subscribe(); });
}

LogsPanel::~LogsPanel()
{
    if (m_subscription) {
        m_events.logUpdated.unsubscribe(*m_subscription);
    }
}

void LogsPanel::subscribe()
{
    if (m_subscription) {
        return;
    }
    m_subscription = m_events.logUpdated.subscribe([this](const NoArgs&) { rebuild(); });
    // Entries logged before the subscription.
    rebuild();
}

void LogsPanel::rebuild()
{
    rebuildHeader();
    rebuildBody();
}

void LogsPanel::rebuildHeader()
{
    const std::optional<QString>& folder = m_logger.logFolder();
    if (!folder) {
        if (m_folderButton != nullptr) {
            delete m_folderButton;
            m_folderButton = nullptr;
        }
        return;
    }
    if (m_folderButton == nullptr) {
        m_folderButton = new OpenFolderButton(*folder);
        // Beside the title, before the stretch.
        m_header->insertWidget(1, m_folderButton);
    } else {
        m_folderButton->rebuild(*folder);
    }
}

void LogsPanel::rebuildBody()
{
    // Read from the view itself: the text cursor (keys, a selection dragged
    // down) moves it without the bar telling.
    if (!m_placing && !m_shownPieces.empty()) {
        m_followEnd = showsEnd();
    }
    const TextStyle base = textMono().withSize(kTextSize);
    std::vector<StyledText> pieces;
    pieces.reserve(m_logger.entries().size());
    for (const LogEntryPtr& entry : m_logger.entries()) {
        pieces.push_back(logEntryToStyledText(*entry, base));
    }

    // The shown text is a front part to drop followed by the start of the
    // new one, or the new text replaces it.
    std::size_t dropped = 0;
    while (dropped < m_shownPieces.size() && !pieces.empty() && !(m_shownPieces[dropped] == pieces.front())) {
        ++dropped;
    }
    const std::size_t kept = m_shownPieces.size() - dropped;
    bool continues = kept <= pieces.size();
    for (std::size_t i = 0; continues && i < kept; ++i) {
        continues = m_shownPieces[dropped + i] == pieces[i];
    }
    if (!continues || kept == 0) {
        replaceBody(pieces);
        return;
    }

    QScrollBar* bar = m_body->verticalScrollBar();
    const bool placing = std::exchange(m_placing, true);
    QTextDocument* document = m_body->document();
    if (dropped > 0) {
        int length = 0;
        for (std::size_t i = 0; i < dropped; ++i) {
            length += m_shownLengths[i];
        }
        const int linesBefore = bar->maximum();
        const int position = bar->value();
        QTextCursor front(document);
        front.setPosition(length, QTextCursor::KeepAnchor);
        front.removeSelectedText();
        m_shownPieces.erase(m_shownPieces.begin(), m_shownPieces.begin() + static_cast<std::ptrdiff_t>(dropped));
        m_shownLengths.erase(m_shownLengths.begin(), m_shownLengths.begin() + static_cast<std::ptrdiff_t>(dropped));
        if (!m_followEnd) {
            // The lines the reader looked at moved up by what went.
            bar->setValue(std::max(0, position - (linesBefore - bar->maximum())));
        }
    }
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    for (std::size_t i = kept; i < pieces.size(); ++i) {
        const int before = end.position();
        m_writer.insert(end, pieces[i]);
        m_shownLengths.push_back(end.position() - before);
        m_shownPieces.push_back(std::move(pieces[i]));
    }
    m_placing = placing;
    keepEnd();
}

void LogsPanel::replaceBody(const std::vector<StyledText>& pieces)
{
    QScrollBar* bar = m_body->verticalScrollBar();
    const int position = bar->value();
    const bool placing = std::exchange(m_placing, true);
    QTextDocument* document = m_body->document();
    document->clear();
    m_shownPieces.clear();
    m_shownLengths.clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const StyledText& piece : pieces) {
        const int before = cursor.position();
        m_writer.insert(cursor, piece);
        m_shownLengths.push_back(cursor.position() - before);
        m_shownPieces.push_back(piece);
    }
    cursor.endEditBlock();
    bar->setValue(m_followEnd ? bar->maximum() : std::min(position, bar->maximum()));
    m_placing = placing;
}

bool LogsPanel::showsEnd() const
{
    const QScrollBar* bar = m_body->verticalScrollBar();
    if (bar->value() >= bar->maximum()) {
        return true;
    }
    // Ctrl+End and the text cursor stop with the last entry at the bottom
    // edge, a line short of the bar's end: that is the end to a reader too.
    QTextBlock last = m_body->document()->lastBlock();
    if (last.text().isEmpty() && last.previous().isValid()) {
        last = last.previous();
    }
    const QTextBlock bottom = m_body->cursorForPosition(QPoint(0, m_body->viewport()->height() - 1)).block();
    return bottom.isValid() && bottom.blockNumber() >= last.blockNumber();
}

void LogsPanel::keepEnd()
{
    QScrollBar* bar = m_body->verticalScrollBar();
    if (m_followEnd) {
        const bool placing = std::exchange(m_placing, true);
        bar->setValue(bar->maximum());
        m_placing = placing;
    }
}

} // namespace qrw
