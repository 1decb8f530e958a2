/*
 * Reports the size of a dialog's parent through a callback, using event filters on the dialog and
 * on its current parent. A ParentChange on the dialog moves the second filter to the new parent,
 * and a Resize there reports again.
 */
#include "host_size_watch.h"

#include <QEvent>

namespace qrw {

HostSizeWatch::HostSizeWatch(QWidget* dialog, std::function<void(QSize)> changed)
    : QObject(dialog), m_dialog(dialog), m_changed(std::move(changed))
{
    dialog->installEventFilter(this);
    follow(dialog->parentWidget());
}

// Reports a new host at once, so the callback can already run inside the constructor; a null host
// reports nothing.
void HostSizeWatch::follow(QWidget* host)
{
    if (m_host == host) {
        return;
    }
    if (m_host) {
        m_host->removeEventFilter(this);
    }
    m_host = host;
    if (m_host) {
        m_host->installEventFilter(this);
        m_changed(m_host->size());
    }
}

bool HostSizeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog && event->type() == QEvent::ParentChange) {
        follow(m_dialog->parentWidget());
    } else if (watched == m_host && event->type() == QEvent::Resize) {
        // Before the host lays its dialogs out, so they are placed at their new size.
        m_changed(m_host->size());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qrw
