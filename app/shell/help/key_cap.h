#pragma once

#include "app_style.h"
#include "key_caps.h"

#include <QWidget>

namespace qrw {

// A cap's text, and the "+" between two caps: the base style at 15 px, bold.
TextStyle keyCapTextStyle();

// One key cap: its text centred in a box two pixels a character plus 25
// wide, with 8 px around it, in a rounded white outline.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 8;
    static constexpr int radius = 8;
    static constexpr int textSize = 15;

    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    QSize boxSize() const { return keyCapBoxSize(m_text); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace qrw
