#pragma once

#include "dialog_frame.h"
#include "markdown_doc_dialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QBoxLayout;
class QLabel;

namespace qrw {

class ListTileButton;

// Who made the product, as the about dialog credits them.
namespace aboutCredits {
inline const QString developer = QStringLiteral("Brellwick");
inline const QString consultant = QStringLiteral("Brellwick");
} // namespace aboutCredits

// The local date-time of a build time as yyyy-MM-ddTHH:mm:ss.zzz, without
// zone; "N/A" when the build carries no time.
QString buildDateText(std::optional<std::int64_t> msSinceEpoch);

// Which build is running: logo, credits, the build's version, commit, date
// and toolkit, the NDI notices, and buttons for the three legal documents.
// UI thread.
class AboutDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int logoWidth = 300;
    static constexpr int buildRowTextSize = 14;
    static constexpr int gap = 16;

    // `openDocument` shows a document's dialog over this one; `close`
    // closes this one.
    AboutDialog(std::function<void(MarkdownDocKind)> openDocument, std::function<void()> close,
                QWidget* parent = nullptr);

    // The value shown beside a row's label ("Build Date:"); empty when no
    // row has that label.
    QString rowValue(const QString& label) const;
    ListTileButton& documentButton(MarkdownDocKind kind) { return *m_documentButtons.at(kind); }

private:
    void addRow(QBoxLayout* into, const QString& label, const QString& value, int textSize, Qt::Alignment alignment);

    std::map<QString, QLabel*> m_values;
    std::map<MarkdownDocKind, ListTileButton*> m_documentButtons;
};

} // namespace qrw
