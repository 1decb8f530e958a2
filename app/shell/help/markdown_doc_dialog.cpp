/*
 * Shows one of four Markdown texts in a read-only view inside a dialog. The constructor sets up
 * the view, lets a size watch fix its size from the host and asks the asset store for the text;
 * showText then parses the text and has styleMarkdownDocument rewrite its formats. Horizontal
 * rules travel between the two halves as a block property: the styling replaces the toolkit's own
 * rule marking with it, and DocumentView draws a line for each block that carries it.
 */
#include "markdown_doc_dialog.h"

#include "app_style.h"
#include "asset_store.h"
#include "help_icons.h"
#include "host_size_watch.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QMimeData>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>

#include <array>
#include <cmath>

namespace qrw {

namespace {

constexpr double boxShare = 0.8;
constexpr int kMaxBoxWidth = 1200;
// The theme's body text and its headings below the sizes a document sets.
constexpr int kBodyTextSize = 17;
// Indexed by heading level minus one. The first entry gives way to the style's level1Size.
constexpr std::array<int, 6> kDefaultHeadingSizes{30, 20, 17, 15, 15, 15};
constexpr double kRuleOpacity = 0.2;
// The gap under a paragraph, as the theme's Markdown puts between blocks.
constexpr int kBlockSpacing = 8;
// The theme's divider, for rules without a style of their own.
const QColor defaultRuleColor{0x61, 0x61, 0x61};
// Marks a block that stands for a horizontal rule; the view draws it.
constexpr int kRuleProperty = QTextFormat::UserProperty + 1;

// The document view: the toolkit's rule drawing takes its colour from the
// palette the style sheet sets, so the rules are drawn here. A copy's plain
// text is the selected characters alone: the toolkit's own starts a piece of
// a list item with the line break before the item.
class DocumentView : public QTextBrowser {
public:
    explicit DocumentView(QColor ruleColor) : m_ruleColor(ruleColor) {}

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        // A plain record: the toolkit's fills its plain text on first read.
        auto* data = new QMimeData;
        const QTextCursor cursor = textCursor();
        data->setHtml(cursor.selection().toHtml());
        QString text = cursor.selectedText();
        // selectedText ends blocks with U+2029 and marks line breaks inside a block with U+2028;
        // both become plain newlines for the program that receives the paste.
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::LineSeparator, u'\n');
        text.replace(QChar::Nbsp, u' ');
        data->setText(text);
        return data;
    }

    void paintEvent(QPaintEvent* event) override
    {
        QTextBrowser::paintEvent(event);
        QPainter painter(viewport());
        painter.setPen(QPen(m_ruleColor, 1));
        // The layout gives block positions in document coordinates; subtracting the scroll values
        // turns them into viewport ones.
        const QPointF scrolled(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        const qreal margin = document()->documentMargin();
        // Visits the whole document on each paint, not just the visible part; lines outside the
        // viewport are clipped.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            if (!block.blockFormat().boolProperty(kRuleProperty)) {
                continue;
            }
            const QRectF box = layout->blockBoundingRect(block).translated(scrolled);
            const QTextBlockFormat format = block.blockFormat();
            // The middle of the block between its margins, put on a half pixel so the 1 px line
            // fills one pixel row. A box at 100 with height 40 and margins 16 and 8 gives 100 + 16
            // + 8 = 124, so the line lies at 124.5.
            const qreal y = std::floor(box.top() + format.topMargin()
                                       + (box.height() - format.topMargin() - format.bottomMargin()) / 2)
                            + 0.5;
            painter.drawLine(QPointF(margin, y), QPointF(viewport()->width() - margin, y));
        }
    }

private:
    QColor m_ruleColor;
};

MarkdownDocStyle licenceStyle()
{
    MarkdownDocStyle style;
    style.level2Size = 25;
    style.level2Above = 32;
    style.fineRules = true;
    return style;
}

// Leaves level2Size unset, so level-2 headings keep the default 20 px and change only their gap.
MarkdownDocStyle privacyStyle()
{
    MarkdownDocStyle style;
    style.level2Above = 16;
    style.fineRules = true;
    return style;
}

void colorLinks(QTextCursor& cursor, const QTextBlock& block)
{
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment part = fragment.fragment();
        if (!part.charFormat().isAnchor()) {
            continue;
        }
        // setCharFormat replaces the whole format, so the change starts from a copy; otherwise the
        // link's address and other styling would be lost.
        QTextCharFormat format = part.charFormat();
        format.setForeground(colorPrimary);
        cursor.setPosition(part.position());
        cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

// The heading's own size replaces the point size the Markdown reader gives it.
QTextCharFormat withStyle(QTextCharFormat format, const TextStyle& style)
{
    // The point size and the size adjustment are properties separate from the pixel size, so
    // setting the latter would leave them in place.
    format.clearProperty(QTextFormat::FontPointSize);
    format.clearProperty(QTextFormat::FontSizeAdjustment);
    format.setProperty(QTextFormat::FontPixelSize, style.pixelSize);
    format.setFontFamilies({style.family});
    format.setFontWeight(style.weight);
    return format;
}

// Restyles each fragment from its own format, so italics and links inside a heading survive while
// size, family and weight become uniform.
void setBlockFont(QTextCursor& cursor, const QTextBlock& block, const TextStyle& style)
{
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment part = fragment.fragment();
        cursor.setPosition(part.position());
        cursor.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(withStyle(part.charFormat(), style));
    }
    // The block's own character format is separate from those of its fragments, and an empty
    // heading has no fragments at all.
    cursor.setPosition(block.position());
    cursor.setBlockCharFormat(withStyle(block.charFormat(), style));
}

} // namespace

const MarkdownDocInfo& markdownDocInfo(MarkdownDocKind kind)
{
    // Indexed by the enum's value, so the rows must stay in the order of MarkdownDocKind. The
    // table is built on the first call and lives until the program ends, so callers may keep the
    // reference.
    static const std::array<MarkdownDocInfo, 4> table{{
        {QStringLiteral("Quarvo Changelog"), helpIcons::changelog, QStringLiteral("CHANGELOG.md"), MarkdownDocStyle{}},
        {QStringLiteral("Privacy Policy"), helpIcons::privacyPolicy, QStringLiteral("docs/PRIVACY_POLICY.md"),
         privacyStyle()},
        {QStringLiteral("End User License Agreement"), helpIcons::eula, QStringLiteral("docs/EULA.md"),
         MarkdownDocStyle{}},
        {QStringLiteral("Third Party Licenses"), helpIcons::licenses, QStringLiteral("docs/THIRD_PARTY_LICENSES.md"),
         licenceStyle()},
    }};
    return table[static_cast<std::size_t>(kind)];
}

QSize documentBoxSize(QSize window)
{
    // A window 1000 px wide gives 800; from 1500 px on the width stays at 1200. The height has no
    // such limit.
    const int width = std::min(static_cast<int>(std::lround(window.width() * boxShare)), kMaxBoxWidth);
    return {width, static_cast<int>(std::lround(window.height() * boxShare))};
}

void styleMarkdownDocument(QTextDocument& document, const MarkdownDocStyle& style)
{
    document.setDocumentMargin(MarkdownDocDialog::textPadding);
    QTextCursor cursor(&document);
    // Groups all changes into one edit, so the document is not laid out again after each block.
    cursor.beginEditBlock();
    // The loop changes formats and neither adds nor removes text, so stepping with next() stays
    // valid.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level > 0) {
            int size = kDefaultHeadingSizes[static_cast<std::size_t>(std::min(level, 6) - 1)];
            int above = format.topMargin();
            if (level == 1) {
                size = style.level1Size;
                above = style.level1Above;
            } else if (level == 2 && style.level2Size) {
                size = *style.level2Size;
            }
            // A gap of 0 means the style sets none, and the heading keeps the margin from the
            // Markdown reader.
            if (level == 2 && style.level2Above > 0) {
                above = style.level2Above;
            }
            format.setTopMargin(above);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
            setBlockFont(cursor, block, textHeading().withSize(size));
        } else if (!format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            // List items keep the reader's spacing, and a paragraph whose gap is already 8 px or
            // more is left as it is.
            if (!block.textList() && format.bottomMargin() < kBlockSpacing) {
                format.setBottomMargin(kBlockSpacing);
                cursor.setPosition(block.position());
                cursor.setBlockFormat(format);
            }
            colorLinks(cursor, block);
        } else {
            // Without this property the toolkit no longer draws its own line. A second run over
            // the same document would take the block for a paragraph, so run this once after each
            // setMarkdown.
            format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            format.setProperty(kRuleProperty, true);
            if (style.fineRules) {
                format.setTopMargin(MarkdownDocDialog::ruleAbove);
                format.setBottomMargin(MarkdownDocDialog::ruleBelow);
            }
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    cursor.endEditBlock();
}

MarkdownDocDialog::MarkdownDocDialog(MarkdownDocKind kind, std::function<void()> close, QWidget* parent)
    : MarkdownDocDialog(kind, std::move(close), AssetStore::instance(), parent)
{}

MarkdownDocDialog::MarkdownDocDialog(MarkdownDocKind kind, std::function<void()> close, AssetStore& store,
                                     QWidget* parent)
    : DialogFrame(markdownDocInfo(kind).icon, markdownDocInfo(kind).title, std::move(close), parent),
      m_kind(kind),
      m_view(new DocumentView(markdownDocInfo(kind).style.fineRules ? withOpacity(Qt::white, kRuleOpacity)
                                                                    : defaultRuleColor))
{
    setObjectName(markdownDocInfo(kind).title);
    // Links show, but neither navigate nor open anything outside.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    m_view->setReadOnly(true);
    // Comes after setReadOnly, which sets interaction flags of its own and would overwrite these.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                    | Qt::LinksAccessibleByMouse);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(
        QStringLiteral("QTextBrowser { border: none; background: transparent; font-size: %1px; }").arg(kBodyTextSize));
    // Covers the time before the text arrives; styleMarkdownDocument sets the same margin again.
    m_view->document()->setDocumentMargin(textPadding);
    setContent(m_view);
    // Runs at once when the dialog has a parent, so the view must exist by now. The size is fixed
    // on the view, and updateGeometry tells the layouts around the dialog that its hint may have
    // changed.
    new HostSizeWatch(this, [this](QSize host) {
        m_view->setFixedSize(documentBoxSize(host));
        updateGeometry();
    });
    store.loadText(markdownDocInfo(kind).assetKey, this, [this](const QString& text) { showText(text); });
}

void MarkdownDocDialog::showText(const QString& text)
{
    // Set for an empty text too: hasText tells whether the text has arrived, not whether it has
    // content.
    m_text = text;
    QTextDocument* document = m_view->document();
    // Replaces the whole content along with its formats, so the styling has to follow each time.
    document->setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    styleMarkdownDocument(*document, markdownDocInfo(m_kind).style);
}

} // namespace qrw
