/*
 * Assembles the strip and ties its parts to the outside through a Services bundle, so the widgets
 * need not know where the root, the selection or the actions come from. Folder lists flow from the
 * watch to the selector and then to the selection, from which StillsListState derives the files
 * that the list shows. A root without a path gets no watch, only an error in the selector. The
 * render subscription lives as long as the strip and is ended by its destructor.
 */
#include "stills_browser.h"

#include "app_events.h"
#include "closable_panel.h"
#include "directory_selector.h"
#include "icon_button.h"
#include "selected_directory_state.h"
#include "still_renderer.h"
#include "still_export_action.h"
#include "stills_list.h"
#include "ui_state_notifier.h"

#include <QApplication>
#include <QHBoxLayout>

namespace qrw {

StillsBrowser::Services StillsBrowser::standardServices()
{
    Services services;
    services.root = refFrameRootDirProvider();
    services.selection = &refFrameSelectedDirectoryProvider();
    services.onClose = [] { uiStateHolder().toggleFrameBrowser(false); };
    services.tileActions.select = [](const StillEntryPtr& entry) { selectStill(entry); };
    services.tileActions.clear = [] { clearStillSelection(); };
    services.tileActions.exportStill = [] {
        // activeWindow() is null while no window of the application is active; nothing is exported
        // then.
        if (QWidget* window = QApplication::activeWindow()) {
            exportSelectedStill(*window);
        }
    };
    services.onRenderParametersChanged = [] { StillRenderer::instance().renderSelected(); };
    return services;
}

// The selection must not be null, as it is dereferenced in the initialiser list. That list reads
// m_services after the argument has been moved into it, which works because m_services is declared
// before m_listState.
StillsBrowser::StillsBrowser(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_listState(std::make_unique<StillsListState>(*m_services.selection))
{
    setObjectName(QStringLiteral("stillsBrowser"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_selector = new DirectorySelector(*m_services.selection, m_services.root.path);
    m_list = new StillsList(*m_listState, m_services.tileActions);
    row->addWidget(m_selector);
    row->addWidget(m_list, 1);
    m_panel = new ClosablePanel(
        [this] {
            if (m_services.onClose) {
                m_services.onClose();
            }
        },
        content, Qt::AlignTop | Qt::AlignRight);
    // The close button keeps a strip of its own: however many tiles the list
    // holds, none lies under it.
    row->setContentsMargins(0, 0, m_panel->closeButton().sizeHint().width(), 0);
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_panel);

    if (!m_services.root.path) {
        // No folder list ever comes: the selector tells why.
        m_selector->showError(m_services.root.error);
    } else {
        // The bare pointer is copied into the watch's callback, so the selection has to outlive
        // the strip.
        SelectedDirectoryState* selection = m_services.selection;
        m_watch = std::make_unique<StillFolderWatch>(
            *m_services.root.path,
            [this, selection](const StillFolderList& list) {
                // The selector receives the new folders first, so it already has them when the
                // selection moves to follow the list.
                m_selector->showFolders(list.paths);
                selection->follow(list);
            },
            [this](const std::string& error) { m_selector->showError(error); });
        m_watch->start();
    }
    if (m_services.onRenderParametersChanged) {
        // The handler calls the service without testing it again: it is subscribed only when the
        // service is set.
        m_renderSubscription = AppEvents::instance().renderParametersChanged.subscribe(
            [this](const NoArgs&) { m_services.onRenderParametersChanged(); });
    }
}

StillsBrowser::~StillsBrowser()
{
    // The handler captures this, so an event after destruction would reach a dead object if the
    // subscription stayed.
    if (m_renderSubscription) {
        AppEvents::instance().renderParametersChanged.unsubscribe(*m_renderSubscription);
    }
}

} // namespace qrw
