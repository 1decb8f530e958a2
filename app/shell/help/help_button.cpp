#include "help_button.h"

namespace qrw {

HelpButton::HelpButton(HelpDialogs::HostFinder host, int height, QWidget* parent)
    : IconActionButton(Fields{QStringLiteral("Help"), {}, icons::help}, parent),
      m_dialogs(HelpDialogs::create(std::move(host)))
{
    setObjectName(QStringLiteral("helpButton"));
    Fields fields = this->fields();
    fields.onPressed = [this] { m_dialogs->openMenu(*this); };
    setFields(std::move(fields));
    // As tall as the bar it sits in; as wide as an icon button.
    setFixedSize(iconButtonStyle().size, height);
}

} // namespace qrw
