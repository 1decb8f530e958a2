#pragma once

#include <QString>
#include <QWidget>

namespace qrw {

class IconActionButton;

// Opens a folder in the desktop's file manager. Does not wait for it; a
// failure is logged, not raised.
void openInExplorer(const QString& folder);

// The shared button that opens a folder; disabled while the folder does not
// exist when the button is (re)built. UI thread.
class OpenFolderButton : public QWidget {
    Q_OBJECT
public:
    explicit OpenFolderButton(const QString& folder, QWidget* parent = nullptr);

    // Builds the button again for a folder, looking at whether it exists now.
    void rebuild(const QString& folder);
    void rebuild() { rebuild(m_folder); }

    const QString& folder() const { return m_folder; }
    IconActionButton& button() { return *m_button; }

private:
    QString m_folder;
    IconActionButton* m_button;
};

} // namespace qrw
