#pragma once

#include <QString>

namespace qrw {

// The one argument that has Windows Explorer open the folder of `path` with
// the file selected: "/select," and the path in canonical form, absolute
// (a relative path, or one from the drive's root, against `workingFolder`),
// its "." and ".." segments resolved, backslash separators, lower case.
// Pure: Windows path rules on every platform.
QString explorerSelectArgument(const QString& path, const QString& workingFolder);

} // namespace qrw
