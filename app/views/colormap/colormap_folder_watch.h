#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace qrw {

class AppSettingsNotifier;

// Keeps the colormaps folder's file list current: lists it at once, then
// again after every burst of changes the folder reports, and forgets a stored
// colormap path that is not among the files. Lives as long as its parent
// view. UI thread.
class ColormapFolderWatch : public QObject {
    Q_OBJECT
public:
    // Changes closer together than this are listed once.
    static constexpr int kSettleMs = 100;

    ColormapFolderWatch(QString folder, AppSettingsNotifier& settings, QObject* parent);

    const QString& folder() const { return m_folder; }
    const QStringList& files() const { return m_files; }

signals:
    // After every listing.
    void listed(const QStringList& files);

private:
    void list();

    QString m_folder;
    AppSettingsNotifier& m_settings;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QStringList m_files;
};

} // namespace qrw
