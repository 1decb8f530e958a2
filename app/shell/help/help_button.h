#pragma once

#include "help_dialogs.h"
#include "icon_action_button.h"

#include <memory>

namespace qrw {

// The title bar's "Help" button: shows the help menu under itself. UI thread.
class HelpButton : public IconActionButton {
    Q_OBJECT
public:
    HelpButton(HelpDialogs::HostFinder host, int height, QWidget* parent = nullptr);

    HelpDialogs& dialogs() { return *m_dialogs; }

private:
    std::shared_ptr<HelpDialogs> m_dialogs;
};

} // namespace qrw
