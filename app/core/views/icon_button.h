#pragma once

#include "app_style.h"
#include "icons.h"

#include <QAbstractButton>

namespace qrw {

// A square button that shows one icon glyph over a rounded background whose
// colour follows the button's state (IconButtonStyle). Takes the focus only
// from the keyboard, so a click does not leave it painted as focused.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(const IconGlyph& glyph, QWidget* parent = nullptr);

    void setGlyph(const IconGlyph& glyph);
    void setIconColor(const QColor& color);
    void setIconPixelSize(int size);
    void setButtonStyle(const IconButtonStyle& style);

    const IconGlyph& glyph() const { return m_glyph; }
    QColor iconColor() const { return m_iconColor; }
    // The background the current state paints.
    QColor currentBackground() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintBackground(QPainter& painter) const;
    void paintGlyph(QPainter& painter) const;

private:
    IconGlyph m_glyph;
    QColor m_iconColor = Qt::white;
    int m_iconPixelSize = 25;
    IconButtonStyle m_style;
};

} // namespace qrw
