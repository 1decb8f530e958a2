#pragma once

#include "icons.h"

#include <QPushButton>
#include <QString>

namespace qrw {

// A list row of the settings panel: an icon and a title in textBody, the
// whole row one button. The paddings are tight so that the panel's titles
// show whole on one line at its 250 px; a longer title is elided.
class SettingsListRow : public QPushButton {
public:
    static constexpr int height = 48;
    static constexpr int iconPixelSize = 25;
    static constexpr int padding = 4;
    static constexpr int iconGap = 12;

    SettingsListRow(const IconGlyph& icon, const QString& title, QWidget* parent);

    // Where the title is drawn, and the title as drawn there.
    QRect titleRect() const;
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph m_icon;
    QString m_title;
};

} // namespace qrw
