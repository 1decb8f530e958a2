/*
 * Works out the per-user settings and data folders for the platform. On Windows the roaming folder
 * is looked up first, then the company and product names are read from the executable's version
 * block, and applicationFolderPath joins them into one path used for both. Elsewhere Qt's generic
 * config and data locations each get the product folder appended. A base location that cannot be
 * found yields empty strings instead of a relative path.
 */
#include "user_application_folders.h"

#include "application_folder_name.h"

#include <QDir>
#include <QStandardPaths>

#if defined(_WIN32)
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <string_view>
#include <vector>
#endif

namespace qrw {

#if defined(_WIN32)
namespace {

std::wstring executablePath()
{
    // The call reports no needed size, so the buffer starts at MAX_PATH (260) and doubles, to 520,
    // 1040 and so on, until the path fits with room to spare.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A full buffer means the path was cut.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

QString versionString(const std::vector<unsigned char>& block, const QString& key)
{
    // VerQueryValueW points `value` into `block` instead of allocating, so the text is copied into
    // a QString before returning and nothing here is freed.
    void* value = nullptr;
    UINT characters = 0;
    if (!::VerQueryValueW(block.data(), reinterpret_cast<LPCWSTR>(key.utf16()), &value, &characters) || value == nullptr
        || characters == 0) {
        return {};
    }
    // The count may or may not hold the terminating null.
    std::wstring_view text(static_cast<const wchar_t*>(value), characters);
    // Cuts at the first null. Without one, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find(L'\0'));
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString roamingApplicationData()
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    }
    // Freed also when the call fails.
    ::CoTaskMemFree(path);
    return folder;
}

// The CompanyName and ProductName of the running executable's version
// information, in its first translation; empty names where it has none.
ApplicationNames executableApplicationNames()
{
    const std::wstring path = executablePath();
    if (path.empty()) {
        return {};
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return {};
    }
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* translations = nullptr;
    UINT bytes = 0;
    // The size test makes sure at least one whole language and code page pair is there before it
    // is read.
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations, &bytes)
        || bytes < sizeof(Translation)) {
        return {};
    }
    const Translation first = *static_cast<const Translation*>(translations);
    // The string table is named by both numbers as four hex digits each: language 0x409 and code
    // page 0x4B0 give "040904b0". Without the zero padding the lookup would miss.
    const QString table = QStringLiteral("\\StringFileInfo\\%1%2\\")
                              .arg(first.language, 4, 16, QLatin1Char('0'))
                              .arg(first.codePage, 4, 16, QLatin1Char('0'));
    return {versionString(block, table + QStringLiteral("CompanyName")),
            versionString(block, table + QStringLiteral("ProductName"))};
}

} // namespace

UserApplicationFolders userApplicationFolders()
{
    const QString base = roamingApplicationData();
    if (base.isEmpty()) {
        return {};
    }
    const QString folder = applicationFolderPath(base, executableApplicationNames());
    return {folder, folder};
}
#else
namespace {

const QString kProductFolder = QStringLiteral("Quarvo");

QString productFolderIn(QStandardPaths::StandardLocation location)
{
    const QString base = QStandardPaths::writableLocation(location);
    // An empty base stays empty; appending to it would give "/Quarvo" at the root of the file
    // system.
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + kProductFolder;
}

} // namespace

UserApplicationFolders userApplicationFolders()
{
    return {productFolderIn(QStandardPaths::GenericConfigLocation),
            productFolderIn(QStandardPaths::GenericDataLocation)};
}
#endif

} // namespace qrw
