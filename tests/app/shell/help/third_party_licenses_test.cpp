// The licence list must name every library the installed program and the
// renderer load and every font the installation ships, so it cannot fall
// behind when a library or font is added.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Relative, like the other paths here, so the test has to run with the installation's root as its
// working directory.
const QString licencesKey = QStringLiteral("docs/THIRD_PARTY_LICENSES.md");

// Returns an empty string both for an unreadable file and for an empty one; the test treats the
// two alike.
QString installedText(const QString& key)
{
    QFile file(key);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The name is what the licence list is searched for; the path is where the library was found and
// helps decide whether it needs an entry.
struct LoadedLibrary {
    QString name;
    QString path;
};

#if defined(_WIN32)
// The names of the DLLs a PE file imports, read from its import table.
QStringList importsOf(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.toStdString();
        return {};
    }
    const QByteArray bytes = in.readAll();
    // Every structure is copied out through this check, so a wrong offset in the file throws
    // instead of reading past the buffer. The size is compared with the bytes left, because adding
    // it to the offset could overflow.
    const auto read = [&bytes](qsizetype at, void* into, qsizetype size) {
        if (at < 0 || size > bytes.size() - at) {
            throw std::out_of_range("past the end of the file");
        }
        std::memcpy(into, bytes.constData() + at, static_cast<std::size_t>(size));
    };
    QStringList names;
    try {
        IMAGE_DOS_HEADER dos{};
        read(0, &dos, sizeof dos);
        IMAGE_NT_HEADERS64 nt{};
        read(dos.e_lfanew, &nt, sizeof nt);
        std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
        // The section table starts right after the optional header, whose length the file itself
        // states, so the position comes from that field and not from sizeof nt.
        read(dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader,
             sections.data(), static_cast<qsizetype>(sections.size() * sizeof(IMAGE_SECTION_HEADER)));
        // Turns an address in the loaded image into a position in the file. With a section at
        // address 0x2000 whose data starts at 0x800 in the file, 0x2010 becomes 0x10 + 0x800 =
        // 0x810.
        const auto offsetOf = [&sections](DWORD rva) -> qsizetype {
            for (const IMAGE_SECTION_HEADER& section : sections) {
                const DWORD size = std::max(section.SizeOfRawData, section.Misc.VirtualSize);
                if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size) {
                    return qsizetype{rva - section.VirtualAddress} + section.PointerToRawData;
                }
            }
            throw std::out_of_range("an address in no section");
        };
        const IMAGE_DATA_DIRECTORY table = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // A file without an import table is valid and yields an empty list, with no test failure.
        if (table.VirtualAddress == 0) {
            return names;
        }
        // The table carries no count; an entry with a zero name ends it. If that entry is missing,
        // the walk ends in an exception from read() or offsetOf().
        for (qsizetype at = offsetOf(table.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            IMAGE_IMPORT_DESCRIPTOR entry{};
            read(at, &entry, sizeof entry);
            if (entry.Name == 0) {
                break;
            }
            const qsizetype name = offsetOf(entry.Name);
            const qsizetype end = bytes.indexOf('\0', name);
            names << QString::fromLatin1(bytes.mid(name, end < 0 ? -1 : end - name));
        }
    } catch (const std::out_of_range& e) {
        // The failure is recorded but the names read so far are still returned, so the caller goes
        // on checking them.
        ADD_FAILURE() << file.toStdString() << ": " << e.what();
    }
    return names;
}

QString systemFolder()
{
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    // Forward slashes match what absoluteFilePath() returns, which the prefix comparisons against
    // this folder depend on.
    return QDir::fromNativeSeparators(QString::fromWCharArray(path, static_cast<qsizetype>(length)));
}

// What the Windows loader resolves for one installed file, its imports' own
// included: each from the importer's folder, the installation's root or the
// system folder, the order the program's DLLs are searched in.
std::vector<LoadedLibrary> loadedBy(const QString& file)
{
    const QString system = systemFolder();
    std::vector<LoadedLibrary> libraries;
    QStringList seen;
    std::vector<QString> queue{file};
    while (!queue.empty()) {
        const QString importer = queue.back();
        queue.pop_back();
        for (const QString& name : importsOf(importer)) {
            // Each name is resolved once, from the first importer that mentions it. This also ends
            // the walk when two DLLs import each other. Case is ignored because Windows file names
            // ignore it.
            if (seen.contains(name, Qt::CaseInsensitive)) {
                continue;
            }
            seen << name;
            // The API sets are the system's, and no file.
            if (name.startsWith("api-ms-", Qt::CaseInsensitive) || name.startsWith("ext-ms-", Qt::CaseInsensitive)) {
                continue;
            }
            QString path;
            for (const QString& folder : {QFileInfo(importer).absolutePath(), QDir::currentPath(), system}) {
                if (QFileInfo::exists(folder + '/' + name)) {
                    path = QFileInfo(folder + '/' + name).absoluteFilePath();
                    break;
                }
            }
            if (path.isEmpty()) {
                ADD_FAILURE() << importer.toStdString() << " imports " << name.toStdString() << ", found nowhere";
                continue;
            }
            libraries.push_back({name, path});
            // System DLLs are reported but not opened, so their own imports stay out of the
            // result.
            if (!path.startsWith(system, Qt::CaseInsensitive)) {
                queue.push_back(path);
            }
        }
    }
    return libraries;
}

// The system's DLLs; Quarvo's own ship beside the third parties' there.
bool isExempt(const LoadedLibrary& library)
{
    return library.path.startsWith(systemFolder(), Qt::CaseInsensitive)
           || library.name.startsWith(QStringLiteral("quarvo"), Qt::CaseInsensitive);
}

// The starting points of the walk: the program, and the renderer, which is checked as a file of
// its own.
const QStringList kInstalledPrograms{QStringLiteral("quarvo.exe"), QStringLiteral("bin/quarvo_renderer_opencl.dll")};
// Tells the test whether being inside the installation folder is enough to skip a library; here it
// is not.
constexpr bool kThirdPartiesInstalled = true;
#else
// What the dynamic loader resolves for one installed file, as ldd reports it.
std::vector<LoadedLibrary> loadedBy(const QString& file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    // waitForFinished() is also false when ldd could not be started, so a machine without it fails
    // the test rather than passing with an empty list.
    if (!ldd.waitForFinished(120'000) || ldd.exitCode() != 0) {
        ADD_FAILURE() << "ldd " << file.toStdString() << " failed: " << ldd.readAllStandardError().toStdString();
        return {};
    }
    std::vector<LoadedLibrary> libraries;
    // "libz.so.1 => /lib/x86_64-linux-gnu/libz.so.1 (0x...)" or "/lib64/ld-linux-x86-64.so.2 (0x...)"
    const QRegularExpression line(QStringLiteral(R"(^\s*(\S+)(?:\s+=>\s+(\S+))?\s+\(0x[0-9a-f]+\)\s*$)"));
    for (const QString& text : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        // An unresolved library is printed as "libfoo.so => not found", which lacks the address in
        // parentheses and so does not match.
        if (!match.hasMatch()) {
            ADD_FAILURE() << "ldd " << file.toStdString()
                          << " reported what it could not resolve: " << text.toStdString();
            continue;
        }
        // With an arrow the second capture is the path. Without one the first serves as both:
        // "/lib64/ld-linux-x86-64.so.2" is kept as the path and shortened to
        // "ld-linux-x86-64.so.2" as the name.
        const QString path = match.captured(2).isEmpty() ? match.captured(1) : match.captured(2);
        libraries.push_back({QFileInfo(match.captured(1)).fileName(), path});
    }
    return libraries;
}

// Not a file of any package: the kernel's virtual library; and the
// sanitizer runtimes, which only instrumented test builds link.
bool isExempt(const LoadedLibrary& library)
{
    // Anchored only at the start, so version suffixes pass: "libasan.so.8" and "linux-vdso.so.1"
    // both match.
    static const QRegularExpression exempt(QStringLiteral(R"(^(linux-vdso\.so|lib(a|ub|t|l)san\.so))"));
    return exempt.match(library.name).hasMatch();
}

const QStringList kInstalledPrograms{QStringLiteral("quarvo"), QStringLiteral("bin/libquarvo_renderer_opencl.so")};
constexpr bool kThirdPartiesInstalled = false;
#endif

TEST(ThirdPartyLicenses, namesEveryLoadedLibraryAndShippedFont)
{
    const QString licences = installedText(licencesKey);
    ASSERT_FALSE(licences.isEmpty()) << licencesKey.toStdString() << " is missing from the installation";
    // The closing slash keeps a sibling folder from matching as a prefix: "/opt/app/" does not
    // match "/opt/app-old/lib.so". Both sides of that comparison are canonical, so symbolic links
    // do not hide a library's real place.
    const QString installation = QDir::current().canonicalPath() + '/';

    for (const QString& installed : kInstalledPrograms) {
        ASSERT_TRUE(QFileInfo::exists(installed)) << installed.toStdString() << " is not installed";
        const std::vector<LoadedLibrary> libraries = loadedBy(installed);
        // Without this, an empty result would skip the loop below and pass with nothing checked.
        EXPECT_FALSE(libraries.empty()) << installed.toStdString();
        for (const LoadedLibrary& library : libraries) {
            // The installation's own libraries are Quarvo's (on Windows the
            // third parties' ship there too: isExempt knows Quarvo's).
            if (isExempt(library)
                || (!kThirdPartiesInstalled && QFileInfo(library.path).canonicalFilePath().startsWith(installation))) {
                continue;
            }
            // A case-sensitive substring search, so the list has to spell the name as the loader
            // reports it, version suffix included, as in "libz.so.1".
            EXPECT_TRUE(licences.contains(library.name))
                << library.name.toStdString() << " (" << library.path.toStdString() << ", loaded by "
                << installed.toStdString() << ") is not listed in " << licencesKey.toStdString()
                << ": add it to the entry of its project, with that project's licence";
        }
    }

    const QDir fonts(QStringLiteral("assets/fonts"));
    const QStringList fontFiles = fonts.entryList(QDir::Files);
    // Guards against a missing or empty folder, for which the loop below would check nothing. Only
    // files directly in the folder are listed, not those in subfolders.
    EXPECT_FALSE(fontFiles.isEmpty()) << "the installation ships no fonts";
    for (const QString& font : fontFiles) {
        EXPECT_TRUE(licences.contains(font))
            << "the font " << font.toStdString() << " (assets/fonts) is not listed in " << licencesKey.toStdString();
    }
}

} // namespace
