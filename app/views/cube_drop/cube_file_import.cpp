/*
 * Filters dropped URLs down to cube files, shows the verdict through the flags and queues the
 * copies. The queue later runs copyCubeFiles, which reads each source whole and writes it as a new
 * file. The copy and the stale cleanup must name the same temporary prefix, or leftovers would not
 * be found.
 */
#include "cube_file_import.h"

#include "app_errors.h"
#include "cube_copy_queue.h"
#include "known_folders.h"
#include "user_file_read.h"
#include "user_file_write.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace qrw {

namespace {

const QString kCubeExtension = QStringLiteral(".cube");
constexpr const char* kCubeTempPrefix = "cube";

// The last component's extension, compared as it stands: "A.CUBE" is none.
bool hasCubeExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last dot counts: "a.b.cube" passes and "a.cube.txt" does not. A name that is just
    // ".cube" has its dot at 0 and is refused.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && name.mid(dot) == kCubeExtension;
}

} // namespace

QString lutFolder()
{
    return knownFolders::documents() + QStringLiteral("/Quarvo/luts");
}

int removeStaleCubeTemporaries(const QString& folder)
{
    return userFileWrite::removeStaleTempFiles({folder, kCubeTempPrefix}, userFileWrite::programStart());
}

QStringList cubeFilesOf(const QList<QUrl>& dropped)
{
    QStringList files;
    for (const QUrl& url : dropped) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (hasCubeExtension(path) && !QFileInfo(path).isDir()) {
            files.push_back(path);
        }
    }
    return files;
}

CubeCopyResult copyCubeFiles(const QStringList& files, const QString& folder)
{
    CubeCopyResult result;
    if (!QDir().mkpath(folder)) {
        result.error = "Could not create the LUT folder " + folder.toStdString();
        return result;
    }
    for (const QString& file : files) {
        const QFileInfo source(file);
        if (!source.exists()) {
            continue;
        }
        const QString target = folder + QStringLiteral("/") + source.fileName();
        // Two dropped files of the same name from different folders share a target, so the second
        // is skipped once the first is written.
        if (QFileInfo::exists(target)) {
            continue;
        }
        // The reader refuses what is not a regular file (a FIFO would block,
        // a link to a device never end) and what is too large for a cube;
        // the write refuses an existing target: never an overwrite.
        try {
            const std::string bytes = UserFileReader::readAll(file, kMaxCubeFileBytes);
            // The callback ignores its argument because only one name will do; `bytes` must stay
            // alive through the call, which gets a pointer into it.
            userFileWrite::createNewFile({folder, kCubeTempPrefix}, [&target](int) { return target; }, 1,
                                         {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        } catch (const std::runtime_error& error) {
            result.error = "Could not copy " + file.toStdString() + " to " + target.toStdString() + ": " + error.what();
            return result;
        }
        result.written.push_back(target);
    }
    return result;
}

void importCubeFiles(const QList<QUrl>& dropped, StateHolder<CubeDropFlags>& flags, const QString& folder,
                     CubeCopyQueue& copies)
{
    QStringList files = cubeFilesOf(dropped);
    CubeDropFlags shown = flags.read();
    // Taken before `files` is moved into the queue below. hovering stays as read, so the veil
    // remains up to show the colour.
    shown.dropResult = !files.isEmpty();
    flags.replace(shown);
    // Clears hovering too, which the drop handler leaves set. The lambda refers to `flags`, which
    // must therefore outlive the queue.
    QTimer::singleShot(kCubeDropResetMs, &copies, [&flags] { flags.replace(CubeDropFlags{}); });
    copies.add(std::move(files), folder);
}

} // namespace qrw
