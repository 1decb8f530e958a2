// The licence list must name every library the installed program and the
// renderer load and every font the installation ships, so it cannot fall
// behind when a library or font is added.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString licencesKey = QStringLiteral("docs/THIRD_PARTY_LICENSES.md");

QString installedText(const QString& key)
{
    QFile file(key);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

struct LoadedLibrary {
    QString name;
    QString path;
};

// What the dynamic loader resolves for one installed file, as ldd reports it.
std::vector<LoadedLibrary> loadedBy(const QString& file)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {file});
    if (!ldd.waitForFinished(120'000) || ldd.exitCode() != 0) {
        ADD_FAILURE() << "ldd " << file.toStdString() << " failed: " << ldd.readAllStandardError().toStdString();
        return {};
    }
    std::vector<LoadedLibrary> libraries;
    // "libz.so.1 => /lib/x86_64-linux-gnu/libz.so.1 (0x...)" or "/lib64/ld-linux-x86-64.so.2 (0x...)"
    const QRegularExpression line(QStringLiteral(R"(^\s*(\S+)(?:\s+=>\s+(\S+))?\s+\(0x[0-9a-f]+\)\s*$)"));
    for (const QString& text : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            ADD_FAILURE() << "ldd " << file.toStdString()
                          << " reported what it could not resolve: " << text.toStdString();
            continue;
        }
        const QString path = match.captured(2).isEmpty() ? match.captured(1) : match.captured(2);
        libraries.push_back({QFileInfo(match.captured(1)).fileName(), path});
    }
    return libraries;
}

// Not a file of any package: the kernel's virtual library; and the
// sanitizer runtimes, which only instrumented test builds link.
bool isExempt(const LoadedLibrary& library)
{
    static const QRegularExpression exempt(QStringLiteral(R"(^(linux-vdso\.so|lib(a|ub|t|l)san\.so))"));
    return exempt.match(library.name).hasMatch();
}

TEST(ThirdPartyLicenses, namesEveryLoadedLibraryAndShippedFont)
{
    const QString licences = installedText(licencesKey);
    ASSERT_FALSE(licences.isEmpty()) << licencesKey.toStdString() << " is missing from the installation";
    const QString installation = QDir::current().canonicalPath() + '/';

    for (const QString& installed : {QStringLiteral("quarvo"), QStringLiteral("bin/libquarvo_renderer_opencl.so")}) {
        ASSERT_TRUE(QFileInfo::exists(installed)) << installed.toStdString() << " is not installed";
        const std::vector<LoadedLibrary> libraries = loadedBy(installed);
        EXPECT_FALSE(libraries.empty()) << installed.toStdString();
        for (const LoadedLibrary& library : libraries) {
            // The installation's own libraries are Quarvo's.
            if (isExempt(library) || QFileInfo(library.path).canonicalFilePath().startsWith(installation)) {
                continue;
            }
            EXPECT_TRUE(licences.contains(library.name))
                << library.name.toStdString() << " (" << library.path.toStdString() << ", loaded by "
                << installed.toStdString() << ") is not listed in " << licencesKey.toStdString()
                << ": add it to the entry of its project, with that project's licence";
        }
    }

    const QDir fonts(QStringLiteral("assets/fonts"));
    const QStringList fontFiles = fonts.entryList(QDir::Files);
    EXPECT_FALSE(fontFiles.isEmpty()) << "the installation ships no fonts";
    for (const QString& font : fontFiles) {
        EXPECT_TRUE(licences.contains(font))
            << "the font " << font.toStdString() << " (assets/fonts) is not listed in " << licencesKey.toStdString();
    }
}

} // namespace
