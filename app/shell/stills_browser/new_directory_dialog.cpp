/*
 * Runs a small popup in which a folder name is typed and turned into a folder under a fixed root.
 * Enter and the create button both lead to create(), which passes the text as typed to
 * createStillFolder() and acts on the outcome it gets back. A refused or failed attempt puts a
 * message in the label below the field, while success runs the callback and then closes the popup.
 * Closing also deletes the object, so it has to live on the heap and its pointer must not be used
 * afterwards.
 */
#include "new_directory_dialog.h"

#include "app_style.h"
#include "icon_button.h"
#include "shortcut_registry.h"
#include "still_folders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qrw {

NewDirectoryDialog::NewDirectoryDialog(QString root, std::function<void(const QString&)> onCreated, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      m_root(std::move(root)),
      m_onCreated(std::move(onCreated)),
      m_field(new QLineEdit),
      m_create(new IconButton(icons::add)),
      m_error(new QLabel)
{
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colorBar);
    setPalette(colours);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto* row = new QHBoxLayout;
    m_field->setPlaceholderText(QStringLiteral("Enter Directory Name"));
    m_field->setFont(textBody().font());
    guardTextField(*m_field);
    row->addWidget(m_field, 1);
    row->addWidget(m_create);
    column->addLayout(row);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(colorRedAccent.name()));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    // The field starts empty and textChanged reports only later edits, so the first disabled state
    // is set by hand. Enter is not held back by the button: on an empty field it still reaches
    // create().
    m_create->setEnabled(false);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_create->setEnabled(!text.isEmpty()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { create(); });
    connect(m_create, &QAbstractButton::clicked, this, [this] { create(); });
}

void NewDirectoryDialog::openAt(QPoint leftCentre)
{
    // The size has to be settled before the move, because the vertical centring uses height():
    // with a height of 60 and a point at y 200, the top lands at 170.
    adjustSize();
    move(leftCentre.x(), leftCentre.y() - height() / 2);
    show();
    m_field->setFocus();
}

void NewDirectoryDialog::create()
{
    using Outcome = StillFolderCreation::Outcome;
    const StillFolderCreation creation = createStillFolder(m_root, m_field->text());
    switch (creation.outcome) {
    case Outcome::nothing:
        return;
    case Outcome::exists:
        // Stays set while the name is edited, until the popup closes.
        m_exists = true;
        setError(QStringLiteral("Directory already exists"));
        return;
    case Outcome::invalid:
        setError(QStringLiteral("Invalid directory name"));
        return;
    case Outcome::failed:
        setError(QString::fromStdString(creation.reason));
        return;
    case Outcome::created:
        // The callback runs while the popup is still open, so it sees a living dialog.
        if (m_onCreated) {
            m_onCreated(creation.path);
        }
        close();
        return;
    }
}

void NewDirectoryDialog::setError(const QString& text)
{
    m_error->setText(text);
    m_error->show();
    // Makes room for the message, wrapped if long. The top left corner stays, so the popup grows
    // downwards from where openAt() put it.
    adjustSize();
}

QString NewDirectoryDialog::errorText() const
{
    // isHidden() tells whether the label itself was hidden, even while the popup is not on screen,
    // when isVisible() is false for its children.
    return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

} // namespace qrw
