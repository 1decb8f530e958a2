/*
 * Turns change notices from a folder watcher into one delayed listing, and queues a first listing
 * whether or not the folder can be watched.
 */
#include "colormap_folder_watch.h"

#include "app_logger.h"
#include "colormap_files.h"

namespace qrw {

ColormapFolderWatch::ColormapFolderWatch(QString folder, AppSettingsNotifier& settings, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_settings(settings)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { list(); });
    // start() on a running timer begins its wait again, so a burst is listed kSettleMs after its
    // last notice.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    if (!m_watcher.addPath(m_folder)) {
        logWarning("Cannot watch the colormaps folder " + m_folder.toStdString(), LogServices::gfx);
    }
    // From the event loop, as the first change would be.
    QTimer::singleShot(0, this, [this] { list(); });
}

void ColormapFolderWatch::list()
{
    m_files = listColormapFiles(m_folder, m_settings);
    emit listed(m_files);
}

} // namespace qrw
