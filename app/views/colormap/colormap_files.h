#pragma once

#include "colormap_stop.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace qrw {

// Thousands of stops fit in far less; a larger file is refused unread.
inline constexpr std::uint64_t kMaxColormapFileBytes = 1 << 20;

class AppSettingsNotifier;
class ColormapState;
class CrashReporter;

// Reads the colormap file at `path` with its log lines (category gfx): the
// colormap, or none when the file is missing, not JSON (also reported to
// `reporter` with the text attached) or not a JSON object. Raises
// FileSystemError when the file cannot be read and FormatError when it is no
// regular file, larger than kMaxColormapFileBytes or not UTF-8 text.
std::optional<Colormap> loadColormapFile(const QString& path, CrashReporter& reporter);

// loadColormapFile; a colormap it gives becomes the current one and the
// render parameters count as changed. Raises what loadColormapFile raises.
void applyColormapFile(const QString& path, ColormapState& state, CrashReporter& reporter);

// "Quarvo/colormaps" under the documents folder, created with its parents.
// Raises FileSystemError.
QString colormapsFolder();

// The ".json" files of `folder` itself (not of its sub-folders, links
// followed), as full paths sorted by file name.
QStringList colormapFilesIn(const QString& folder);

// Lists the folder's colormap files and forgets (clears and saves) the stored
// colormap path unless it is one of them, also when none is stored.
QStringList listColormapFiles(const QString& folder, AppSettingsNotifier& settings);

// The extension of a path's last component, dot included, compared as it
// stands: ".json" for "a/b.json", "" for "a/.json" or "a/b".
QString pathExtension(const QString& path);

} // namespace qrw
