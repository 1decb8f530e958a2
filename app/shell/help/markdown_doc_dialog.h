#pragma once

#include "dialog_frame.h"
#include "icons.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QTextBrowser;
class QTextDocument;

namespace qrw {

class AssetStore;

// The four documents that ship with the application.
enum class MarkdownDocKind { changelog, privacyPolicy, eula, thirdPartyLicenses };

// How a document's headings and rules look beyond the theme's defaults.
struct MarkdownDocStyle {
    int level1Size = 30;
    int level1Above = 16;
    // A size and gap of their own for level-2 headings, when set.
    std::optional<int> level2Size;
    int level2Above = 0;
    // Rules with 16 px above and 8 below, drawn as a thin faint white line.
    bool fineRules = false;
};

struct MarkdownDocInfo {
    QString title;
    IconGlyph icon;
    QString assetKey;
    MarkdownDocStyle style;
};

const MarkdownDocInfo& markdownDocInfo(MarkdownDocKind kind);

// The text box on a window of that size: 80 % of its width up to 1200 px,
// 80 % of its height.
QSize documentBoxSize(QSize window);

// Gives a document rendered from Markdown the dialog's text, heading and
// rule styles.
void styleMarkdownDocument(QTextDocument& document, const MarkdownDocStyle& style);

// One document, rendered from Markdown as selectable text whose links do
// nothing, in a box that follows the window's size. The text is asked from
// the asset store when the dialog is made; the box stays empty until it
// arrives, and a dialog closed before then never gets it. UI thread.
class MarkdownDocDialog : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int textPadding = 16;
    static constexpr int ruleAbove = 16;
    static constexpr int ruleBelow = 8;

    MarkdownDocDialog(MarkdownDocKind kind, std::function<void()> close, QWidget* parent = nullptr);
    MarkdownDocDialog(MarkdownDocKind kind, std::function<void()> close, AssetStore& store, QWidget* parent = nullptr);

    MarkdownDocKind kind() const { return m_kind; }
    bool hasText() const { return m_text.has_value(); }
    QTextBrowser& textView() { return *m_view; }

private:
    void showText(const QString& text);

    MarkdownDocKind m_kind;
    QTextBrowser* m_view;
    std::optional<QString> m_text;
};

} // namespace qrw
