#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;

namespace qrw {

// The stills root, or why there is none.
struct StillsRoot {
    std::optional<QString> path;
    // In the words of a still's save that fails for the same cause.
    std::string error;
};

// "<documents>/Quarvo/stills", created with its parents. The temporary still
// files that a run killed mid-write left there are removed.
StillsRoot makeStillsRoot(const QString& documentsFolder);

// The application's stills root, computed once.
const StillsRoot& refFrameRootDirProvider();

// Whether file or folder name `a` comes before `b` in the order stills are
// listed, that of their capture times: runs of digits compare by value, so
// a second's tenth still ("..._10") follows its ninth; other characters by
// code point.
bool isBeforeInNameOrder(const QString& a, const QString& b);

// The folders directly inside the root that name stills folders
// (isStillFolderName), in name order.
std::vector<QString> listStillFolders(const QString& root);

// True when `path` is `folder` or lies below it; paths are compared
// component by component, case-sensitively.
bool isSameOrInside(const QString& path, const QString& folder);

// How creating a stills folder ended.
struct StillFolderCreation {
    enum class Outcome { nothing, created, exists, invalid, failed };
    Outcome outcome = Outcome::nothing;
    // The new folder, when created.
    QString path;
    // Why it failed, when it did.
    std::string reason;
};

// Creates the folder `name` directly in `root` (only that last component).
// An empty name does nothing; a name that fails isStillFolderName is refused:
// it must stay inside the root and be listed.
StillFolderCreation createStillFolder(const QString& root, const QString& name);

// One change below the stills root: the folder whose entries changed.
struct StillFolderEvent {
    QString changedFolder;
    bool operator==(const StillFolderEvent&) const = default;
};

// The root's folders after a change, with the change (none for the first).
struct StillFolderList {
    std::vector<QString> paths;
    std::optional<StillFolderEvent> event;
};

// Lists the root's folders, then lists them again after every change below
// the root. The root and every folder in it are watched; each listing adds
// and removes only the folders that came or went. Changes that come in a
// burst are listed once, and each folder that changed gets its own event, so no folder's last change is lost. The
// watch ends when the root is gone, or with `failed` when even asking
// whether it exists fails. UI thread.
class StillFolderWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kCoalesceMs = 50;

    StillFolderWatch(QString root, std::function<void(const StillFolderList&)> onList,
                     std::function<void(const std::string& error)> onFailed, QObject* parent = nullptr);
    ~StillFolderWatch() override;

    // Sends the first list.
    void start();
    bool ended() const { return m_ended; }

private:
    void changed(const QString& path);
    void flush();
    std::vector<QString> relist();

    QString m_root;
    std::function<void(const StillFolderList&)> m_onList;
    std::function<void(const std::string&)> m_onFailed;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QTimer m_coalesce;
    std::vector<QString> m_pending;
    bool m_ended = false;
};

} // namespace qrw
