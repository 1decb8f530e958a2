#pragma once

#include "build_info.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace qrw {

class AppLogger;

inline constexpr const char* kStartFailureCaption = "Failed to start Quarvo";
// An error icon with a single OK button.
inline constexpr int kStartFailureBoxStyle = 16;

// Shows the start failure to the user and returns when the box is closed.
using StartFailureBox = std::function<void(const std::string& text, int style)>;

// "The following files are corrupted or missing:\n", the paths one a line,
// and the advice to uninstall before reinstalling.
std::string startFailureText(const std::vector<std::string>& failedPaths);

// The MD5 digest of a file as 32 lower-case hexadecimal digits. Raises
// FileSystemError when the file cannot be read.
std::string fileMd5Hex(const QString& path);

// Checks each install file under `installFolder` against its digest, in
// order; the comparison is exact, so an upper-case digest never matches.
// On a failure the text goes to the log at fatal level and into the box.
// False also when no digests are known. A file that exists but cannot be
// read raises FileSystemError.
bool verifyInstallFiles(AppLogger& logger, const InstallFileDigests& digests, const QString& installFolder,
                        const StartFailureBox& showBox);

} // namespace qrw
