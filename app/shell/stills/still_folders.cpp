/*
 * Finds, creates and watches the folders that hold stills. Listing filters directory entries by
 * isStillFolderName and sorts them with digit runs compared as numbers. For the watch, start()
 * gives the first list; later change signals gather in m_pending until a short timer fires
 * flush(), which lists again and reports once per changed folder. The members are shared without a
 * lock, so the watch belongs to one thread.
 */
#include "still_folders.h"

#include "known_folders.h"
#include "still_file.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qrw {

namespace {

// Cleaning first resolves "." and ".." and doubled slashes, so two spellings of a path give the
// same list.
QStringList components(const QString& path)
{
    return QDir::cleanPath(path).split(QChar('/'), Qt::SkipEmptyParts);
}

} // namespace

StillsRoot makeStillsRoot(const QString& documentsFolder)
{
    const QString root = stillsRootPath(documentsFolder);
    try {
        createStillFolders(root);
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
    userFileWrite::removeStaleTempFiles(stillTempPlace(root), userFileWrite::programStart());
    return {root, {}};
}

const StillsRoot& refFrameRootDirProvider()
{
    // A local static is initialised once even when threads race here. A failure is kept too: the
    // root is not tried again in this run.
    static const StillsRoot root = makeStillsRoot(knownFolders::documents());
    return root;
}

bool isBeforeInNameOrder(const QString& a, const QString& b)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && digit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && digit(b[endB])) {
                ++endB;
            }
            // Leading zeros do not change a run's value.
            qsizetype startA = i;
            qsizetype startB = j;
            // Stops before the last digit, so "000" becomes "0" and not an empty run.
            while (startA + 1 < endA && a[startA] == u'0') {
                ++startA;
            }
            while (startB + 1 < endB && b[startB] == u'0') {
                ++startB;
            }
            const QStringView runA = QStringView(a).mid(startA, endA - startA);
            const QStringView runB = QStringView(b).mid(startB, endB - startB);
            // With leading zeros gone the longer run is the larger number: "_2" comes before "_10"
            // because one digit is fewer than two. No integer is parsed, so a long run cannot
            // overflow.
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size();
            }
            if (const int order = runA.compare(runB); order != 0) {
                return order < 0;
            }
            // Equal values: the shorter spelling first, so the order stays strict.
            if (endA - i != endB - j) {
                return endA - i < endB - j;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with nothing left comes first; when both are,
    // the result is false, which std::sort requires for equal names.
    return a.size() - i < b.size() - j;
}

std::vector<QString> listStillFolders(const QString& root)
{
    const QDir dir(root);
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    std::sort(names.begin(), names.end(), isBeforeInNameOrder);
    std::vector<QString> folders;
    for (const QString& name : names) {
        if (isStillFolderName(name)) {
            folders.push_back(dir.filePath(name));
        }
    }
    return folders;
}

StillFolderCreation createStillFolder(const QString& root, const QString& name)
{
    using Outcome = StillFolderCreation::Outcome;
    if (name.isEmpty()) {
        return {};
    }
    if (!isStillFolderName(name)) {
        return {Outcome::invalid, {}, {}};
    }
    const QString path = root + QStringLiteral("/") + name;
    if (QFileInfo(path).isDir()) {
        return {Outcome::exists, path, {}};
    }
    std::error_code error;
    // create_directory makes one level, so a missing root fails. It returns false without an error
    // when the folder appeared after the check above, hence the fallback reason.
    if (!std::filesystem::create_directory(std::filesystem::path(path.toStdString()), error) || error) {
        return {Outcome::failed, path,
                "Creation failed, path = '" + path.toStdString()
                    + "' (OS Error: " + (error ? error.message() : std::string("File exists")) + ")"};
    }
    return {Outcome::created, path, {}};
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    const QStringList inner = components(path);
    const QStringList outer = components(folder);
    // An empty folder has no components and would otherwise contain every path. Whole components
    // are compared, so "/a/bc" is not inside "/a/b".
    if (inner.size() < outer.size() || path.isEmpty() || folder.isEmpty()) {
        return false;
    }
    return std::equal(outer.begin(), outer.end(), inner.begin());
}

StillFolderWatch::StillFolderWatch(QString root, std::function<void(const StillFolderList&)> onList,
                                   std::function<void(const std::string&)> onFailed, QObject* parent)
    : QObject(parent),
      m_root(std::move(root)),
      m_onList(std::move(onList)),
      m_onFailed(std::move(onFailed)),
      m_watcher(std::make_unique<QFileSystemWatcher>())
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, [this] { flush(); });
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { changed(path); });
}

StillFolderWatch::~StillFolderWatch() = default;

void StillFolderWatch::start()
{
    // Without a root the watch ends silently: neither callback runs and ended() turns true.
    if (!QFileInfo(m_root).isDir()) {
        m_ended = true;
        return;
    }
    m_onList({relist(), std::nullopt});
}

void StillFolderWatch::changed(const QString& path)
{
    if (m_ended) {
        return;
    }
    // A repeated folder moves to the back: changes in A, B, A leave B, A, one event each.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), path), m_pending.end());
    m_pending.push_back(path);
    // A running timer is not restarted, so a steady stream of changes still gets listed about
    // every 50 ms instead of being put off.
    if (!m_coalesce.isActive()) {
        m_coalesce.start();
    }
}

void StillFolderWatch::flush()
{
    // Taken out first, so changes that arrive while the callbacks run wait for the next flush.
    const std::vector<QString> pending = std::exchange(m_pending, {});
    std::error_code error;
    const bool exists = std::filesystem::exists(std::filesystem::path(m_root.toStdString()), error);
    // A root that is simply absent sets no error; this is a failure to ask, such as a denied
    // permission.
    if (error) {
        m_ended = true;
        // flush() runs from the timer, not from a signal of the watcher, so the watcher can be
        // destroyed here.
        m_watcher.reset();
        m_onFailed("Exists failed, path = '" + m_root.toStdString() + "' (OS Error: " + error.message() + ")");
        return;
    }
    if (!exists) {
        m_ended = true;
        m_watcher.reset();
        return;
    }
    const std::vector<QString> paths = relist();
    for (const QString& folder : pending) {
        m_onList({paths, StillFolderEvent{folder}});
        if (m_ended) {
            return;
        }
    }
}

std::vector<QString> StillFolderWatch::relist()
{
    std::vector<QString> paths = listStillFolders(m_root);
    // QFileSystemWatcher is not recursive: the root and each folder. Only the
    // folders that came or went change, so no change in a kept one is lost.
    QStringList wanted{m_root};
    for (const QString& path : paths) {
        wanted << path;
    }
    const QStringList watched = m_watcher->directories();
    QStringList gone;
    for (const QString& path : watched) {
        if (!wanted.contains(path)) {
            gone << path;
        }
    }
    QStringList added;
    for (const QString& path : wanted) {
        if (!watched.contains(path)) {
            added << path;
        }
    }
    if (!gone.isEmpty()) {
        m_watcher->removePaths(gone);
    }
    if (!added.isEmpty()) {
        m_watcher->addPaths(added);
    }
    return paths;
}

} // namespace qrw
