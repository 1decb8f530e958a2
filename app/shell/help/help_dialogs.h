#pragma once

#include "dialog_host.h"
#include "markdown_doc_dialog.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

namespace qrw {

// Opens the help menu and the dialogs it leads to on the root navigator, at
// most one copy of each at a time: the menu under its button, the changelog
// and the about dialog over the window, the legal documents over the about
// dialog. Shared by the help button and the dialogs it opens. UI thread.
class HelpDialogs : public std::enable_shared_from_this<HelpDialogs> {
public:
    enum class Dialog { menu, changelog, about, privacyPolicy, eula, thirdPartyLicenses };

    // Finds the navigator when a dialog opens; none opens nothing.
    using HostFinder = std::function<DialogHost*()>;

    static std::shared_ptr<HelpDialogs> create(HostFinder host);

    // The menu's top-left corner at the anchor's bottom-left corner.
    void openMenu(QWidget& anchor);
    void openChangelog();
    void openAbout();
    void openDocument(MarkdownDocKind kind);

    bool isOpen(Dialog dialog) const;

private:
    explicit HelpDialogs(HostFinder host) : m_host(std::move(host)) {}

    using Build = std::function<QWidget*(std::function<void()> close)>;
    // Opens a dialog (centred) or, with an anchor, a popup.
    void open(Dialog dialog, const Build& build, std::optional<QPoint> anchor = std::nullopt);

    HostFinder m_host;
    QPointer<DialogHost> m_openOn;
    std::map<Dialog, DialogHost::DialogId> m_open;
};

} // namespace qrw
