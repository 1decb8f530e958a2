/*
 * Asks the desktop to open a folder and keeps a button that does so when pressed. The constructor
 * and later refreshes go through rebuild, which replaces the button's fields according to the
 * folder on disk at that moment.
 */
#include "open_folder_button.h"

#include "app_logger.h"
#include "icon_action_button.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>

namespace qrw {

void openInExplorer(const QString& folder)
{
    // A file URL, never a command line: the folder's name cannot change what runs.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).absolutePath()))) {
        logWarning("Could not open the folder " + folder.toStdString());
    }
}

OpenFolderButton::OpenFolderButton(const QString& folder, QWidget* parent)
    : QWidget(parent), m_folder(folder), m_button(new IconActionButton({}, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    rebuild(folder);
}

void OpenFolderButton::rebuild(const QString& folder)
{
    m_folder = folder;
    IconActionButton::Fields fields;
    fields.label = QStringLiteral("Open Folder in Explorer");
    fields.icon = icons::openFolder;
    if (QFileInfo(folder).isDir()) {
        // Left empty for a missing path or a file. The lambda holds its own copy of the path, so
        // it does not depend on m_folder later.
        fields.onPressed = [folder] { openInExplorer(folder); };
    }
    m_button->setFields(std::move(fields));
}

} // namespace qrw
