#pragma once

#include "app_style.h"
#include "icons.h"

#include <QAbstractButton>

#include <optional>

namespace qrw {

// A list row that acts as a button: an optional leading icon and a title of
// one or more lines, highlighted while hovered or pressed. UI thread.
class ListTileButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int iconSize = 25;
    static constexpr int startPadding = 16;
    static constexpr int endPadding = 24;
    static constexpr int iconGap = 16;
    static constexpr int verticalPadding = 8;
    static constexpr int minimumHeight = 56;

    ListTileButton(std::optional<IconGlyph> icon, const QString& title, QWidget* parent = nullptr);

    const std::optional<IconGlyph>& icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect titleRect() const;

    std::optional<IconGlyph> m_icon;
    TextStyle m_titleStyle;
};

} // namespace qrw
