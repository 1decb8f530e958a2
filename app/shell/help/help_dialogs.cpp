/*
 * Every menu or dialog here is opened through open(), which finds the host, refuses a second copy,
 * builds the widget, hands it to the host and records the id it gets back. The host's closed
 * callback removes that record again. Callbacks that need this object hold it weakly, so one that
 * fires after the object is gone does nothing.
 */
#include "help_dialogs.h"

#include "about_dialog.h"
#include "help_links.h"
#include "help_menu.h"

namespace qrw {

namespace {

HelpDialogs::Dialog dialogFor(MarkdownDocKind kind)
{
    switch (kind) {
    case MarkdownDocKind::changelog:
        return HelpDialogs::Dialog::changelog;
    case MarkdownDocKind::privacyPolicy:
        return HelpDialogs::Dialog::privacyPolicy;
    case MarkdownDocKind::eula:
        return HelpDialogs::Dialog::eula;
    case MarkdownDocKind::thirdPartyLicenses:
        return HelpDialogs::Dialog::thirdPartyLicenses;
    }
    // A kind that no case names counts as the changelog and so shares its single open slot.
    return HelpDialogs::Dialog::changelog;
}

} // namespace

// The constructor is private, which rules out make_shared. The object must be owned by a
// shared_ptr, since otherwise weak_from_this() yields an empty pointer and the callbacks would do
// nothing.
std::shared_ptr<HelpDialogs> HelpDialogs::create(HostFinder host)
{
    return std::shared_ptr<HelpDialogs>(new HelpDialogs(std::move(host)));
}

bool HelpDialogs::isOpen(Dialog dialog) const
{
    const auto found = m_open.find(dialog);
    // A record alone is not enough: the host must still exist, which the QPointer tells, and must
    // itself report the id as open.
    return found != m_open.end() && m_openOn && m_openOn->isOpen(found->second);
}

void HelpDialogs::open(Dialog dialog, const Build& build, std::optional<QPoint> anchor)
{
    DialogHost* host = m_host ? m_host() : nullptr;
    if (!host || isOpen(dialog)) {
        return;
    }
    m_openOn = host;
    // The id is known only after the host took the dialog; the close function looks it up then.
    auto id = std::make_shared<DialogHost::DialogId>(DialogHost::noDialog);
    // Guarded, so that a close request arriving after the host was destroyed is ignored.
    QPointer<DialogHost> on = host;
    QWidget* content = build([on, id] {
        if (on) {
            on->close(*id);
        }
    });
    std::weak_ptr<HelpDialogs> self = weak_from_this();
    const auto closed = [self, dialog] {
        if (const auto alive = self.lock()) {
            alive->m_open.erase(dialog);
        }
    };
    *id = anchor ? host->openPopup(content, *anchor, closed) : host->open(content, closed);
    m_open[dialog] = *id;
}

void HelpDialogs::openMenu(QWidget& anchor)
{
    DialogHost* host = m_host ? m_host() : nullptr;
    if (!host) {
        return;
    }
    // The popup position is in the host's coordinates. A button 40 high with its top-left corner
    // at (100, 0) in the host puts the menu at (100, 40).
    const QPoint below = host->mapFromGlobal(anchor.mapToGlobal(QPoint(0, anchor.height())));
    std::weak_ptr<HelpDialogs> self = weak_from_this();
    // The builder ignores the close function, as the menu has no close button.
    open(
        Dialog::menu,
        [self](const std::function<void()>&) -> QWidget* {
            HelpMenu::Actions actions;
            actions.showChangelog = [self] {
                if (const auto alive = self.lock()) {
                    alive->openChangelog();
                }
            };
            actions.showAbout = [self] {
                if (const auto alive = self.lock()) {
                    alive->openAbout();
                }
            };
            actions.openLink = [](const QString& address) { openHelpLink(address); };
            return new HelpMenu(std::move(actions));
        },
        below);
}

void HelpDialogs::openChangelog()
{
    openDocument(MarkdownDocKind::changelog);
}

void HelpDialogs::openAbout()
{
    std::weak_ptr<HelpDialogs> self = weak_from_this();
    // A document opened from here has its own slot, so the about dialog stays open beneath it.
    open(Dialog::about, [self](std::function<void()> close) -> QWidget* {
        return new AboutDialog(
            [self](MarkdownDocKind kind) {
                if (const auto alive = self.lock()) {
                    alive->openDocument(kind);
                }
            },
            std::move(close));
    });
}

void HelpDialogs::openDocument(MarkdownDocKind kind)
{
    open(dialogFor(kind),
         [kind](std::function<void()> close) -> QWidget* { return new MarkdownDocDialog(kind, std::move(close)); });
}

} // namespace qrw
