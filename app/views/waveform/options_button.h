#pragma once

#include "icon_button.h"
#include "icons.h"
#include "scope_header_style.h"

#include <QPointer>

namespace qrw {

// The options button at the right end of a scope header: a white icon sized
// with the header, opening one `Popup` at a time, whose top-right corner
// meets the button's bottom-left corner. UI thread.
template <typename Popup>
class OptionsButton : public IconButton {
public:
    // Sizes the button and its icon to a header drawn at `scale`; the popup
    // keeps its own size.
    void setScale(double scale) { scaleHeaderButton(*this, m_buttonSize, m_iconSize, scale); }

    // Opens the popup (or returns the open one).
    Popup* openPopup()
    {
        if (!m_popup) {
            m_popup = makePopup();
            m_popup->showUnder(*this);
        }
        return m_popup;
    }
    Popup* popup() const { return m_popup; }

protected:
    OptionsButton(int buttonSize, int iconSize, QWidget* parent)
        : IconButton(icons::scopeOptions, parent), m_buttonSize(buttonSize), m_iconSize(iconSize)
    {
        setIconColor(Qt::white);
        setScale(1.0);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { openPopup(); });
    }

    // A new popup, a child of the button.
    virtual Popup* makePopup() = 0;

private:
    int m_buttonSize;
    int m_iconSize;
    QPointer<Popup> m_popup;
};

} // namespace qrw
