#pragma once

#include "option_dropdown.h"
#include "state_holder.h"
#include "still_folders.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QStackedLayout;
class QHBoxLayout;

namespace qrw {

class IconActionButton;
class NewDirectoryDialog;
class OpenFolderButton;
class ProgressRing;
class SelectedDirectoryState;

// The folder part of the stills browser: open the selected folder, create a
// folder in the root, and the dropdown of the root's folders (date folders
// with their own icon). "Error: ..." once the folder watch failed; a progress
// ring until the first list. UI thread.
class DirectorySelector : public QWidget {
    Q_OBJECT
public:
    // The item data that holds each entry's icon code point.
    static constexpr int kGlyphRole = Qt::UserRole + 1;

    DirectorySelector(SelectedDirectoryState& selection, std::optional<QString> root, QWidget* parent = nullptr);
    ~DirectorySelector() override;

    void showFolders(const std::vector<QString>& paths);
    void showError(const std::string& error);

    OptionDropdown<QString>& dropdown() { return *m_dropdown; }
    IconActionButton& addButton() { return *m_add; }
    OpenFolderButton* openButton() const { return m_open; }
    NewDirectoryDialog* newDirectoryDialog() const;
    QString errorText() const;
    void openNewDirectoryDialog();

private:
    void refresh();

    SelectedDirectoryState& m_selection;
    std::optional<QString> m_root;
    std::optional<std::vector<QString>> m_paths;
    OpenFolderButton* m_open;
    IconActionButton* m_add;
    QStackedLayout* m_second;
    ProgressRing* m_progress;
    OptionDropdown<QString>* m_dropdown;
    QLabel* m_error;
    QPointer<NewDirectoryDialog> m_dialog;
    StateWatch m_watch;
};

} // namespace qrw
