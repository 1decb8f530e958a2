#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qrw::test {

// Makes `link` a symbolic link to `target` (a file, or a device such as
// "NUL" on Windows). Answers empty when the link is there, else why not,
// for the case to skip with: Windows makes one only in developer mode or
// with the privilege, and Wine 8's CreateSymbolicLinkW makes none at all
// though it answers success.
inline std::string makeSymbolicLink(const QString& target, const QString& link)
{
#if defined(_WIN32)
    const std::wstring from = QFileInfo(link).absoluteFilePath().replace('/', '\\').toStdWString();
    const std::wstring to = QString(target).replace('/', '\\').toStdWString();
    if (!::CreateSymbolicLinkW(from.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        return "CreateSymbolicLinkW failed with error " + std::to_string(::GetLastError())
               + " (links need developer mode or the privilege)";
    }
#else
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0) {
        return "symlink failed";
    }
#endif
    if (!QFileInfo(link).isSymLink()) {
        return "the system answered success but made no link (Wine 8's CreateSymbolicLinkW is a stub)";
    }
    return {};
}

} // namespace qrw::test
