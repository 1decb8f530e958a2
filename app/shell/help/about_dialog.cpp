/*
 * Builds the about dialog's content from top to bottom in its constructor and hands the finished
 * widget to the DialogFrame base at the end. The label and value pairs go through addRow(), which
 * also files the value's label widget under the label text, so that rowValue() can read back what
 * is on screen. The buttons at the bottom don't open anything themselves: they pass their document
 * kind to the callback received from the caller. Widgets belong to the Qt parent tree, and the two
 * maps hold plain pointers into it.
 */
#include "about_dialog.h"

#include "app_style.h"
#include "build_info.h"
#include "help_icons.h"
#include "list_tile_button.h"
#include "logo_art.h"
#include "plain_text_label.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qrw {

namespace {

constexpr int kTrademarkSize = 20;
const QString trademarkFamily = QStringLiteral("Helvetica Neue");

// Where the trademark's face is missing, the theme's sans-serif stands in.
TextStyle trademarkStyle()
{
    TextStyle style = baseTextStyle().withSize(kTrademarkSize).withWeight(QFont::Bold);
    if (QFontDatabase::hasFamily(trademarkFamily)) {
        style.family = trademarkFamily;
    }
    return style;
}

// A string_view need not end in a null character, so its length is passed along with the pointer.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// An absent time differs from 0, which is a real moment and is formatted. 1500 gives
// 1970-01-01T00:00:01.500 on a machine whose local time is UTC, and a shifted hour elsewhere, so
// the same build can show different text on two machines.
QString buildDateText(std::optional<std::int64_t> msSinceEpoch)
{
    if (!msSinceEpoch) {
        return QStringLiteral("N/A");
    }
    return QDateTime::fromMSecsSinceEpoch(*msSinceEpoch, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

AboutDialog::AboutDialog(std::function<void(MarkdownDocKind)> openDocument, std::function<void()> close,
                         QWidget* parent)
    : DialogFrame(icons::about, QStringLiteral("About Quarvo"), std::move(close), parent)
{
    setObjectName(QStringLiteral("About Quarvo"));
    // Created without a parent; setContent() on the last line gives it to the frame.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Keeps the content widget from being squeezed below the minimum its rows need, which would
    // clip or overlap them.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    auto* logo = new QLabel(content);
    const QPixmap art = logoArt::logoWhite();
    // The height follows from the fixed width, so the art keeps its proportions.
    logo->setPixmap(art.scaledToWidth(logoWidth, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Quarvo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto* credits = new QVBoxLayout;
    credits->setSpacing(0);
    addRow(credits, QStringLiteral("Designed and developed by: "), aboutCredits::developer, textHeading().pixelSize,
           Qt::AlignHCenter);
    addRow(credits, QStringLiteral("Idea, testing and technical consulting: "), aboutCredits::consultant,
           textHeading().pixelSize, Qt::AlignHCenter);
    column->addLayout(credits);

    column->addSpacing(gap);
    const BuildInfo& info = BuildInfo::current();
    auto* build = new QVBoxLayout;
    build->setSpacing(0);
    addRow(build, QStringLiteral("Version: "), fromUtf8(appVersion()), buildRowTextSize, Qt::AlignLeft);
    addRow(build, QStringLiteral("Build: "), fromUtf8(sourceCommit()), buildRowTextSize, Qt::AlignLeft);
    addRow(build, QStringLiteral("Build Date:"), buildDateText(buildTimestamp()), buildRowTextSize, Qt::AlignLeft);
    addRow(build, QStringLiteral("Framework Version:"), QString::fromStdString(info.toolkitVersion), buildRowTextSize,
           Qt::AlignLeft);
    addRow(build, QStringLiteral("Framework Channel:"), QString::fromStdString(info.toolkitChannel), buildRowTextSize,
           Qt::AlignLeft);
    addRow(build, QStringLiteral("Framework Commit"), QString::fromStdString(info.toolkitRevision), buildRowTextSize,
           Qt::AlignLeft);
    addRow(build, QStringLiteral("Language Version:"), QString::fromStdString(info.runtimeVersion), buildRowTextSize,
           Qt::AlignLeft);
    column->addLayout(build);

    column->addSpacing(gap);
    QLabel* disclaimer = plainTextLabel(QStringLiteral("Quarvo or its developer ") + aboutCredits::developer
                                            + QStringLiteral("\nis not affiliated to NewTek or the Vizrt Group \n"
                                                             "but uses their NDI® technology."),
                                        textBody(), content);
    disclaimer->setAlignment(Qt::AlignCenter);
    column->addWidget(disclaimer, 0, Qt::AlignHCenter);

    column->addSpacing(gap);
    auto* trademark = new QHBoxLayout;
    trademark->setSpacing(0);
    trademark->addWidget(plainTextLabel(QStringLiteral("NDI®"), trademarkStyle(), content));
    trademark->addWidget(
        plainTextLabel(QStringLiteral(" is a registered trademark of Vizrt NDI AB"), textThin(), content));
    column->addLayout(trademark);
    // addLayout() takes no alignment, and setAlignment() finds just a layout that is already in
    // the column, so this has to come after the row was added.
    column->setAlignment(trademark, Qt::AlignHCenter);

    column->addSpacing(gap);
    auto* documents = new QHBoxLayout;
    documents->setSpacing(0);
    const std::pair<MarkdownDocKind, std::pair<IconGlyph, QString>> buttons[] = {
        {MarkdownDocKind::privacyPolicy, {helpIcons::privacyPolicy, QStringLiteral("Privacy Policy")}},
        {MarkdownDocKind::eula, {helpIcons::eula, QStringLiteral("EULA")}},
        {MarkdownDocKind::thirdPartyLicenses, {helpIcons::licenses, QStringLiteral("Third Party Licenses")}},
    };
    for (const auto& [kind, look] : buttons) {
        auto* button = new ListTileButton(look.first, look.second, content);
        // The kind is copied into the handler because the array ends with the constructor while
        // the button lives on. An empty callback makes the click do nothing.
        connect(button, &QAbstractButton::clicked, this, [openDocument, kind = kind] {
            if (openDocument) {
                openDocument(kind);
            }
        });
        documents->addWidget(button, 1);
        // Just the kinds listed above get an entry. documentButton() looks them up with at(),
        // which throws std::out_of_range for a kind without a button, such as the changelog.
        m_documentButtons[kind] = button;
    }
    column->addLayout(documents);
    setContent(content);
}

void AboutDialog::addRow(QBoxLayout* into, const QString& label, const QString& value, int textSize,
                         Qt::Alignment alignment)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // The stretch after the value is added in both cases. With this equal one in front the pair
    // sits in the middle; without it the pair is pushed to the left.
    if (alignment & Qt::AlignHCenter) {
        row->addStretch(1);
    }
    // The constructor fills its row columns before adding them to the content's layout, so
    // parentWidget() is null at that point and the dialog owns the labels for the moment. Adding
    // the column to the content's layout later moves them to the content widget.
    QWidget* owner = into->parentWidget() ? into->parentWidget() : this;
    row->addWidget(plainTextLabel(label, textThin().withSize(textSize), owner));
    QLabel* shown = plainTextLabel(value, textHeading().withSize(textSize), owner);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(shown);
    row->addStretch(1);
    into->addLayout(row);
    // The label text is the key, exactly as passed, with its colon and trailing space: "Version: "
    // finds a row while "Version:" does not. A second row with the same label would replace the
    // first one here, though both would be shown.
    m_values[label] = shown;
}

QString AboutDialog::rowValue(const QString& label) const
{
    const auto found = m_values.find(label);
    return found == m_values.end() ? QString() : found->second->text();
}

} // namespace qrw
