#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace qrw {

class IconButton;

// The popup that creates a stills folder in the root: a name field (its
// shortcuts kept for typing) and a create button, also run by Enter. A name
// that exists, or one that is not a plain folder name, is reported under the
// field and the popup stays; a created folder is selected and the popup
// closes. UI thread.
class NewDirectoryDialog : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;

    NewDirectoryDialog(QString root, std::function<void(const QString& folder)> onCreated, QWidget* parent = nullptr);

    // Opens the popup with its left-centre point at `leftCentre` (global).
    void openAt(QPoint leftCentre);
    void create();

    QLineEdit& field() { return *m_field; }
    IconButton& createButton() { return *m_create; }
    QString errorText() const;

private:
    void setError(const QString& text);

    QString m_root;
    std::function<void(const QString&)> m_onCreated;
    QLineEdit* m_field;
    IconButton* m_create;
    QLabel* m_error;
    bool m_exists = false;
};

} // namespace qrw
