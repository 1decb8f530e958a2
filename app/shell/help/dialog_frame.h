#pragma once

#include "icons.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qrw {

class IconButton;

// The frame the about and document dialogs share: a rounded panel with a
// title row (icon, the title centred, a close button) over the content.
// UI thread.
class DialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int titlePadding = 24;
    static constexpr int contentPadding = 16;
    static constexpr int titleIconSize = 35;

    DialogFrame(const IconGlyph& icon, const QString& title, std::function<void()> close, QWidget* parent = nullptr);

    // Puts the content below the title; the frame owns it.
    void setContent(QWidget* content);

    QString title() const;
    IconButton& closeButton() { return *m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    IconButton* m_close;
    QVBoxLayout* m_content;
};

// A label showing one glyph in white.
QLabel* iconLabel(const IconGlyph& glyph, int pixelSize, QWidget* parent);

// The grey close button of the dialogs.
IconButton* dialogCloseButton(std::function<void()> close, QWidget* parent);

} // namespace qrw
