#pragma once

#include "cube_drop_flags.h"
#include "state_holder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

namespace qrw {

class CubeCopyQueue;

// How long a drop's green or red stays, and how long the overlay outlasts a drag.
inline constexpr int kCubeDropResetMs = 200;

// The largest cube file copied: a 256-point 3-D table in text is about 500 MB,
// but the 64 and 65 points in use come to some 10 MB.
inline constexpr std::uint64_t kMaxCubeFileBytes = std::uint64_t{64} << 20;

// "Quarvo/luts" under the documents folder (not created here).
QString lutFolder();

// Removes the temporary files that a copy of a killed run left in `folder`
// (older than this run). Gives how many.
int removeStaleCubeTemporaries(const QString& folder);

// The dropped entries that are cube files: local files (not folders) whose
// name ends in exactly ".cube", in the dropped order.
QStringList cubeFilesOf(const QList<QUrl>& dropped);

struct CubeCopyResult {
    // The targets written, in order.
    QStringList written;
    // The error line that ended the copies, if one did.
    std::optional<std::string> error;
};

// Copies each file into `folder` (created with its parents) under its own
// name, in order, skipping a file that is gone and leaving an existing target
// untouched. A folder that cannot be made or a copy that fails ends the
// copies with an error; files copied before stay. A source that is not a
// regular file, or holds more than kMaxCubeFileBytes, fails its copy. Touches only the files, so
// it may run on any thread.
CubeCopyResult copyCubeFiles(const QStringList& files, const QString& folder);

// A drop on the main screen: the drop result is shown at once, both flags
// reset 200 ms later (on the queue's thread, while it lives), and the cube
// files go to `copies` for `folder`.
void importCubeFiles(const QList<QUrl>& dropped, StateHolder<CubeDropFlags>& flags, const QString& folder,
                     CubeCopyQueue& copies);

} // namespace qrw
