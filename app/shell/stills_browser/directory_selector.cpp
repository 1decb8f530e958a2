/*
 * Shows the selected folder's open button, the button for a new folder, and below them one of
 * three pages: a progress ring, the folder dropdown or an error. Folder lists and selection
 * changes both end in refresh, which rebuilds the buttons and the dropdown from the stored paths
 * and the shared selection. A choice in the dropdown or a folder from the dialog only sets that
 * selection, and its watch brings the change back here.
 */
#include "directory_selector.h"

#include "app_style.h"
#include "icon_action_button.h"
#include "icons.h"
#include "new_directory_dialog.h"
#include "open_folder_button.h"
#include "progress_ring.h"
#include "selected_directory_state.h"
#include "wrapping_label.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qrw {

namespace {

constexpr int kEntryIconSize = 16;

// The folder names the closed box shows whole: 24 widths of the digit 0,
// as a text field's width is given in characters.
constexpr int kShownNameCharacters = 24;

// Measured in the body font, so the box follows the font: 16 pixels of icon, the gap, and the
// advance of 24 zeros.
int entryBoxWidth()
{
    const QFontMetrics metrics(textBody().font());
    return kEntryIconSize + kEntryIconGap + metrics.horizontalAdvance(QString(kShownNameCharacters, QChar(u'0')));
}

bool isDateFolder(const QString& path)
{
    // Seven to nine digits and nothing else: "12345678" matches, "1234-5678" and "123456" do not.
    // Static, so the pattern is built once.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{7,9}$"));
    return pattern.match(QFileInfo(path).fileName()).hasMatch();
}

QIcon glyphIcon(const IconGlyph& glyph)
{
    QPixmap pixmap(kEntryIconSize, kEntryIconSize);
    // A new pixmap's content is undefined; without this fill, stray pixels could show around the
    // glyph.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(glyph.family.toString());
    font.setPixelSize(kEntryIconSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph.text());
    return QIcon(pixmap);
}

} // namespace

DirectorySelector::DirectorySelector(SelectedDirectoryState& selection, std::optional<QString> root, QWidget* parent)
    : QWidget(parent),
      m_selection(selection),
      m_root(std::move(root)),
      m_open(new OpenFolderButton(QString())),
      m_add(new IconActionButton({.label = QStringLiteral("Add new Directory"), .icon = icons::addFolder})),
      m_second(new QStackedLayout),
      m_progress(new ProgressRing(20, 3, Qt::white)),
      m_dropdown(new OptionDropdown<QString>({})),
      m_error(new WrappingLabel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // This stretch and the one at the end keep the rows vertically centred.
    column->addStretch(1);
    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->addStretch(1);
    first->addWidget(m_open);
    first->addWidget(m_add);
    first->addStretch(1);
    column->addLayout(first);

    auto* progressBox = new QWidget;
    auto* progressLayout = new QHBoxLayout(progressBox);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    // The order of adding sets the page numbers that refresh uses: 0 is the ring, 1 the dropdown.
    // The error page is found by its widget.
    m_second->addWidget(progressBox);
    auto* dropdownBox = new QWidget;
    auto* dropdownLayout = new QHBoxLayout(dropdownBox);
    dropdownLayout->setContentsMargins(8, 0, 8, 0);
    dropdownLayout->addWidget(m_dropdown);
    m_second->addWidget(dropdownBox);
    m_error->setFont(textBody().font());
    m_second->addWidget(m_error);
    column->addLayout(m_second);
    column->addStretch(1);

    // Comes after the layout is complete, since refresh works on the widgets and on the stack's
    // pages.
    m_watch = m_selection.watch([this](const auto&) { refresh(); });
    refresh();
}

DirectorySelector::~DirectorySelector()
{
    // The pointer clears itself when the dialog is destroyed, so a dialog that is already gone is
    // not touched.
    if (m_dialog) {
        m_dialog->close();
    }
}

void DirectorySelector::showFolders(const std::vector<QString>& paths)
{
    m_paths = paths;
    refresh();
}

void DirectorySelector::showError(const std::string& error)
{
    // Making this page current is also the record of the error: refresh and errorText look at the
    // current page, with no separate flag.
    m_error->setText(QStringLiteral("Error: ") + QString::fromStdString(error));
    m_second->setCurrentWidget(m_error);
}

NewDirectoryDialog* DirectorySelector::newDirectoryDialog() const
{
    return m_dialog.data();
}

QString DirectorySelector::errorText() const
{
    return m_second->currentWidget() == m_error ? m_error->text() : QString();
}

void DirectorySelector::openNewDirectoryDialog()
{
    // Without a root there is nowhere to create a folder; refresh gives the add button no action
    // in that case.
    if (!m_root) {
        return;
    }
    // Closes the earlier dialog before its pointer is overwritten, so that it is not left open
    // with nothing here referring to it.
    if (m_dialog) {
        m_dialog->close();
    }
    m_dialog = new NewDirectoryDialog(
        *m_root, [this](const QString& folder) { m_selection.set(folder); }, this);
    // The middle of the button's right edge in screen coordinates; a button of 32 x 32 gives the
    // local point (32, 16).
    const QPoint rightCentre = m_add->mapToGlobal(QPoint(m_add->width(), m_add->height() / 2));
    m_dialog->openAt(rightCentre);
}

void DirectorySelector::refresh()
{
    const std::optional<QString>& selected = m_selection.read();
    m_open->setVisible(selected.has_value());
    if (selected) {
        m_open->rebuild(*selected);
    }
    // Changes a copy of the current fields, so that the label and icon set in the constructor are
    // kept.
    IconActionButton::Fields add = m_add->fields();
    add.onPressed = m_root ? std::function<void()>([this] { openNewDirectoryDialog(); }) : std::function<void()>();
    m_add->setFields(add);
    // An error page stays once shown. Later folder lists are still stored, but the page is not
    // switched back.
    if (m_second->currentWidget() == m_error) {
        return;
    }
    // No list yet is different from an empty list: the first shows the ring, the second a dropdown
    // without entries.
    if (!m_paths) {
        m_second->setCurrentIndex(0);
        return;
    }
    OptionDropdown<QString>::Fields fields;
    fields.hint = QStringLiteral("Select Directory");
    // Each entry's row of icon, gap and name centred, as the hint is; a
    // longer name keeps its start and its end (a date, a take number).
    fields.look = {.style = textBody(), .centred = true, .boxWidth = entryBoxWidth(), .elide = Qt::ElideMiddle};
    fields.onChanged = [this](const QString& path) { m_selection.set(path); };
    for (const QString& path : *m_paths) {
        fields.items.push_back({path, QFileInfo(path).fileName()});
        // When the selected folder is not among the paths, the value is left unset and no entry
        // counts as chosen.
        if (selected && path == *selected) {
            fields.value = path;
        }
    }
    m_dropdown->setFields(std::move(fields));
    // The icons need the items that setFields has just made. Items were added in the order of the
    // paths, so index i means the same folder in both.
    for (int i = 0; i < static_cast<int>(m_paths->size()); ++i) {
        const IconGlyph& glyph =
            isDateFolder((*m_paths)[static_cast<std::size_t>(i)]) ? icons::dateFolder : icons::namedFolder;
        m_dropdown->combo().setItemIcon(i, glyphIcon(glyph));
        // The icon is only a drawn pixmap, so the code point is kept beside it for code that needs
        // to know which glyph it is.
        m_dropdown->combo().setItemData(i, static_cast<uint>(glyph.codePoint), kGlyphRole);
    }
    // A name is cut beside its icon.
    m_dropdown->combo().refreshToolTips();
    m_second->setCurrentIndex(1);
}

} // namespace qrw
