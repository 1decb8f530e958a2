/*
 * Checks the way of a settings record from the notifier through the saver into the JSON file, and
 * back from the file at start-up. The fixture gives each test its own temporary home, a file in
 * it, a logger and a renderer that records what it is given. Saves are finished only after
 * waitIdle, so tests call it before they read the file, and they run the event loop before they
 * count the errors a saver logged. Other tests make calls fail or fill a small disk to show that
 * the previous file survives. The last ones cover the folder names and the notifier alone.
 */
#include "app_errors.h"
#include "app_logger.h"
#include "app_settings_notifier.h"
#include "application_folder_name.h"
#include "known_folders.h"
#include "qt_test_support.h"
#include "recording_crash_reporter.h"
#include "renderer_settings_target.h"
#include "settings_file.h"
#include "settings_loading.h"
#include "settings_saver.h"
#include "support/file_system_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qrw {
namespace {

// A file that cannot be opened gives a marker text, so a comparison fails visibly and a missing
// file is not mistaken for an empty one.
std::string readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll().toStdString();
}

// Replaces what the path held. The assertion returns from this helper alone, so after a failed
// open the calling test still goes on. The file is closed, and its bytes handed over, when the
// helper returns.
void writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

std::string repeated(const std::string& part, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

// A record with every field away from its default.
AppSettings everyFieldChanged()
{
    AppSettings s;
    s.audioLevelEnabled = true;
    s.audioOutputEnabled = true;
    // The quotation marks must be escaped in JSON and come back unchanged.
    s.audioDeviceName = "Speakers \"L\"";
    s.audioAPIName = "ALSA";
    // Only single elements of the arrays change, so a list written short or in another order would
    // show up in the round trip.
    s.colorFilter[3] = 0.25;
    s.colorFilter[19] = -1.5;
    s.colorFilterEnabled = true;
    s.coloredVectorscopeBoxes = false;
    s.showSMPTEVectorscopeBoxes = false;
    s.enableLogging = false;
    s.colorSpaceOverride = RendererColorSpace::bt2020;
    s.lutEnabled = true;
    // The letter outside ASCII checks that text keeps its encoding on the way to disk and back.
    s.lutPath = "/luts/ü.cube";
    s.lutIntensity = 0.5;
    s.falseColorMapPath = "/maps/a.json";
    s.falseColorFromPreset = false;
    s.falseColorPresetIndex = 3;
    s.linesEnabled[2] = false;
    s.peakingEnabled = true;
    s.peakingColor = {255, 0, 0, 128};
    s.peakingThreshold = 0.1;
    s.peakingGain = 2.0;
    s.edgeDetectionMethod = EdgeDetectionMethod::laplacian;
    s.scaleEnabled[4] = false;
    s.scaleTypes[1] = WFScaleTypes::bits;
    // The same scope stands in two slots on purpose: the layout is a list by position, and
    // duplicates must survive.
    s.scopeLayout = {ScopeTypes::yuvParade, ScopeTypes::rgbBlackLevel, ScopeTypes::yuvParade};
    s.squareScopeType = SquareScopeTypes::diamond;
    s.vScopeScale = 2.0;
    s.zebraThreshold = 0.9;
    s.selectedGPUDeviceIndex = 1;
    return s;
}

// Keeps the records in the order they were applied, so a test can tell "not applied" from "applied
// with defaults".
class FakeRenderer : public RendererSettingsTarget {
public:
    void applyRendererSettings(const AppSettings& settings) override { applied.push_back(settings); }
    std::vector<AppSettings> applied;
};

// The order of the members matters: the file takes its folder from the home, and the logger is
// built on the events. Both must therefore be declared after what they use, which also destroys
// them first.
class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest() { test::testApp(); }

    test::TemporaryHome home;
    SettingsFile file{home.path() + "/config/Quarvo"};
    AppEvents events;
    AppLogger logger{events, "build line\n"};
    FakeRenderer renderer;
};

TEST_F(SettingsFileTest, roundTripCompactThenPretty)
{
    file.write(AppSettings{}, SettingsFile::Layout::compact);
    const std::string compact = readText(file.path());
    // No blank or line break may occur anywhere, which works as a test of the layout because the
    // default record has none inside its own texts either.
    EXPECT_EQ(compact.find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(file.read(), AppSettings{});

    const AppSettings changed = everyFieldChanged();
    file.write(changed, SettingsFile::Layout::pretty);
    const std::string pretty = readText(file.path());
    // The 30 characters are the brace, the line break, the indent of two and the whole first entry
    // with its comma. They fix both the indent and the place of the first key.
    EXPECT_EQ(pretty.substr(0, 30), "{\n  \"audioLevelEnabled\": true,");
    EXPECT_NE(pretty.find("\"colorFilter\": [\n    1.0,\n    0.0,"), std::string::npos);
    EXPECT_EQ(file.read(), changed);
    EXPECT_TRUE(QDir(file.folder()).entryList(QDir::Files) == QStringList{"config.json"})
        << "no temporary file is left behind";
}

TEST_F(SettingsFileTest, startUpReadsAppliesOrCreates)
{
    AppSettingsNotifier settings;
    // A fresh installation: created compact from the defaults, nothing applied.
    readSettingsFile(file, settings, renderer, logger);
    EXPECT_EQ(readText(file.path()), SettingsFile::text(AppSettings{}, SettingsFile::Layout::compact));
    EXPECT_TRUE(renderer.applied.empty());
    // The defaults have logging enabled, so a start without a file leaves the log file on.
    EXPECT_TRUE(logger.writeToFile());

    // An existing file: made current and applied; logging follows it.
    file.write(everyFieldChanged(), SettingsFile::Layout::pretty);
    readSettingsFile(file, settings, renderer, logger);
    EXPECT_EQ(settings.state(), everyFieldChanged());
    // Two starts have run by now, but the first one created the file and applied nothing, so one
    // record is expected.
    ASSERT_EQ(renderer.applied.size(), 1u);
    EXPECT_EQ(renderer.applied[0], everyFieldChanged());
    EXPECT_FALSE(logger.writeToFile());
}

TEST_F(SettingsFileTest, startUpRemovesTheTemporariesOfKilledSaves)
{
    file.write(everyFieldChanged(), SettingsFile::Layout::compact);
    QStringList left;
    // Each pass leaves one more temporary behind, and the list is taken anew each time. Three
    // entries after the third pass mean that the names do not collide and that a plain write does
    // not clear up after earlier ones; that is left to the start-up.
    for (int run = 0; run < 3; ++run) {
        left = test::leaveAKilledWrite(file.folder(), [&] { file.write(AppSettings{}, SettingsFile::Layout::pretty); });
    }
    ASSERT_EQ(left.size(), 3);
    AppSettingsNotifier settings;
    readSettingsFile(file, settings, renderer, logger);
    // Hidden files are listed too, so a temporary whose name starts with a dot could not slip
    // through.
    EXPECT_EQ(QDir(file.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.json"});
    EXPECT_EQ(settings.state(), everyFieldChanged());
}

TEST_F(SettingsFileTest, startUpRefusesBrokenFilesAndLeavesThemAlone)
{
    struct Case {
        const char* name;
        std::string content;
        std::string message; // a part of the FormatError text; empty for a type error
    };
    const std::vector<Case> cases = {
        {"array", "[1, 2]", "Invalid JSON object"},
        {"truncated", R"({"audioLevelEnabled": fal)", "parse error"},
        {"number out of range", "[1e400]", "number overflow"},
        {"wrong type", R"({"audioLevelEnabled": 1})", ""},
        // A type error would write this value out level by level.
        {"nested past any setting",
         R"({"audioLevelEnabled": )" + std::string(200'000, '[') + std::string(200'000, ']') + "}",
         "nested deeper than 256 levels"},
        // The error texts quote a few hundred bytes of what they read.
        {"unterminated long text", R"({"audioDeviceName": ")" + std::string(500'000, 'x'), "bytes)"},
        {"long value of the wrong type", R"({"audioLevelEnabled": [)" + repeated("1,", 100'000) + "1]}", ""},
    };
    // The notifier is new for each case, while the renderer and logger are shared. A record
    // applied by one case would therefore fail the later ones as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettingsNotifier settings;
        QDir().mkpath(file.folder());
        writeText(file.path(), c.content);
        if (c.message.empty()) {
            try {
                readSettingsFile(file, settings, renderer, logger);
                ADD_FAILURE() << "accepted";
            } catch (const TypeError& e) {
                // The long array alone is over 200,000 bytes, so a text below 1000 cannot quote
                // the value in full.
                EXPECT_LT(std::string(e.what()).size(), 1000u) << e.what();
            }
        } else {
            try {
                readSettingsFile(file, settings, renderer, logger);
                ADD_FAILURE() << "accepted";
            } catch (const FormatError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
                EXPECT_LT(std::string(e.what()).size(), 1000u) << e.what();
            }
        }
        // A refusal must come before any effect: the state still holds the defaults, nothing
        // reached the renderer, and the file has the same bytes, so the user can still repair it.
        EXPECT_EQ(settings.state(), AppSettings{});
        EXPECT_TRUE(renderer.applied.empty());
        EXPECT_EQ(readText(file.path()), c.content);
    }
}

TEST_F(SettingsFileTest, startUpRefusesWhatIsNoRegularFileOrTooLargeUnread)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string error;
    };
    const Case cases[] = {
#if !defined(_WIN32)
        // Windows has no FIFO in a folder; its links to devices are the reader's case (user_file_read_test.cpp).
        // Opening it would wait for a writer for good.
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, " is not a regular file"},
        // Reading it would never end.
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
         " is not a regular file"},
#endif
        // Valid JSON, but far beyond any settings: refused before it is read.
        {"oversized",
         [](const std::string& p) {
             // Each "0.0," is 4 bytes, so a quarter of the limit in repeats already makes 1048576
             // bytes. The key and the brackets around them push the file over the limit.
             writeText(QString::fromStdString(p),
                       R"({"colorFilter": [)" + repeated("0.0,", SettingsFile::kMaxFileBytes / 4) + "0.0]}");
         },
         " is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(file.folder());
        // The cases share one path. What the previous case made must go first, as mkfifo and
        // symlink fail on a name that exists, and writing through a leftover link would reach its
        // target.
        QFile::remove(file.path());
        c.make(file.path().toStdString());
        AppSettingsNotifier settings;
        try {
            readSettingsFile(file, settings, renderer, logger);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), file.path().toStdString() + c.error);
        }
        EXPECT_EQ(settings.state(), AppSettings{});
        EXPECT_TRUE(renderer.applied.empty());
        // exists() looks through a link at its target, so the second check covers the link itself.
        EXPECT_TRUE(QFileInfo(file.path()).exists() || QFileInfo(file.path()).isSymLink()) << "left alone";
    }
}

TEST_F(SettingsFileTest, savesEndWithTheNewestRecordOnDisk)
{
    // The notifier comes last and is destroyed first, so its save hook is gone before the saver
    // and the reporter it was made from.
    RecordingCrashReporter reporter;
    SettingsSaver saver(file, logSaveFailure(logger));
    AppSettingsNotifier settings(settingsSaveHook(saver, reporter));
    for (int i = 0; i < 200; ++i) {
        settings.setVScopeScale(1.0 + i / 100.0);
    }
    saver.waitIdle();
    // The last pass has i = 199, which gives 2.99. The exact comparison holds because the test
    // repeats the same calculation and the file must bring back the same double.
    EXPECT_EQ(file.read().vScopeScale, 1.0 + 199 / 100.0);
    EXPECT_EQ(readText(file.path()).substr(0, 2), "{\n") << "saves are pretty";
    EXPECT_EQ(reporter.contexts().at("settings"), settings.state().toJson());
}

TEST_F(SettingsFileTest, failedSaveIsLoggedAsAnError)
{
    // A plain file where the folder belongs: the folder cannot be made.
    writeText(home.path() + "/blocked", "x");
    SettingsSaver saver(SettingsFile(home.path() + "/blocked/Quarvo"), logSaveFailure(logger));
    // The save does not report to its caller: the failure goes to the handler given to the saver.
    saver.save(AppSettings{});
    saver.waitIdle();
    // Being idle is not enough here. The log entry is awaited through the event loop, for up to
    // five seconds.
    ASSERT_TRUE(test::runUntil([this] { return logger.errorsSinceReset() == 1; }));
    EXPECT_EQ(logger.entries().back()->level, LogLevel::error);
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" check. The rest of the text depends on the system.
    EXPECT_EQ(logger.entries().back()->message.rfind("Failed to save settings file: ", 0), 0u);
}

TEST_F(SettingsFileTest, failedWriteFlushOrRenameKeepsThePreviousFileAndIsLogged)
{
    using test::FileCall;
    SettingsSaver saver(file, logSaveFailure(logger));
    saver.save(everyFieldChanged());
    saver.waitIdle();
    // One step of a save fails per pass, as if the disk were full. Each pass starts from the good
    // file of the first save, because none of the failed ones may replace it.
    for (const FileCall call : {FileCall::open, FileCall::write, FileCall::flush, FileCall::close, FileCall::rename}) {
        SCOPED_TRACE(test::fileCallName(call));
        // Without the reset, the second pass would already find the error of the first and not
        // wait for its own.
        logger.resetCounters();
        {
            // The wait belongs inside this block: the save must be over while the faults are in
            // place. The checks after it read the file with the real calls.
            const ScopedFileSystemCalls faults(test::failingCall(call, ENOSPC));
            saver.save(AppSettings{});
            saver.waitIdle();
        }
        ASSERT_TRUE(test::runUntil([this] { return logger.errorsSinceReset() == 1; }));
        EXPECT_EQ(logger.entries().back()->message.rfind("Failed to save settings file: ", 0), 0u);
        EXPECT_EQ(file.read(), everyFieldChanged());
        // The failed save must also clear away its own temporary file.
        EXPECT_EQ(QDir(file.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.json"});
    }
}

TEST_F(SettingsFileTest, firstStartThatCannotWriteLogsAndLeavesNoFile)
{
    AppSettingsNotifier settings;
    {
        const ScopedFileSystemCalls faults(test::failingCall(test::FileCall::write, ENOSPC));
        EXPECT_NO_THROW(readSettingsFile(file, settings, renderer, logger));
    }
    // No event loop is run before this count, so the error of a start-up write has to be logged by
    // the time the call returns.
    EXPECT_EQ(logger.errorsSinceReset(), 1);
    EXPECT_EQ(logger.entries().back()->message.rfind("Failed to save settings file: ", 0), 0u);
    EXPECT_FALSE(file.exists());
    // The failed creation does not turn logging off.
    EXPECT_TRUE(logger.writeToFile());
    // With space again, the next start creates the file.
    readSettingsFile(file, settings, renderer, logger);
    EXPECT_EQ(file.read(), AppSettings{});
}

// A small tmpfs, mounted where the test runs as root; skipped elsewhere.
class FullFileSystem {
public:
    // The path is built from the temporary folder, so that member must be declared first.
    FullFileSystem() : m_path(m_dir.path() + "/fs")
    {
        QDir().mkpath(m_path);
#if defined(_WIN32)
        m_error = "Windows mounts no tmpfs, and no user can make a small volume in a folder";
#else
        const QByteArray target = QFile::encodeName(m_path);
        // Needs the right to mount. The error text is taken at once, before another call can
        // change errno; the test then shows it as the reason for skipping.
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0) {
            m_error = std::strerror(errno);
            return;
        }
        m_mounted = true;
#endif
    }
    // The body runs before the members are destroyed, so the mount is detached before the
    // temporary folder is removed. Detaching also works while something in it is still open.
    ~FullFileSystem()
    {
#if !defined(_WIN32)
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        }
#endif
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    const QString& path() const { return m_path; }

    // Writes a filler until no byte more fits.
    void fill()
    {
        QFile filler(m_path + "/filler");
        // Unbuffered, so that each write meets the file system itself and its result tells whether
        // the bytes fitted.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        // Blocks of 512 bytes fill most of the space quickly. The first short or failed write ends
        // this loop, and single bytes then take up what is left.
        while (filler.write(block) == block.size()) {}
        for (char byte = 'x'; filler.write(&byte, 1) == 1;) {}
    }
    void makeRoom() { QFile::remove(m_path + "/filler"); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    std::string m_error;
};

TEST_F(SettingsFileTest, fullFileSystemNeverLeavesAFileTheNextStartRefuses)
{
    FullFileSystem disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    }
    const SettingsFile onDisk(disk.path() + "/Quarvo");
    // The folder is made while there is room, so that the start fails on writing the file and not
    // on creating its folder.
    QDir().mkpath(onDisk.folder());
    disk.fill();

    AppSettingsNotifier settings;
    EXPECT_NO_THROW(readSettingsFile(onDisk, settings, renderer, logger));
    EXPECT_EQ(logger.errorsSinceReset(), 1) << "the failed first write is logged";
    EXPECT_FALSE(onDisk.exists());

    disk.makeRoom();
    readSettingsFile(onDisk, settings, renderer, logger);
    // An assertion rather than an expectation, because the rest of the test relies on this file
    // being there.
    ASSERT_EQ(onDisk.read(), AppSettings{});

    // A later save on the full disk keeps the file the start wrote.
    disk.fill();
    // Declared after the disk, so the saver is gone before the file system is unmounted.
    SettingsSaver saver(onDisk, logSaveFailure(logger));
    saver.save(everyFieldChanged());
    saver.waitIdle();
    // The counter was not reset: the failed first write is one error, this save the second.
    ASSERT_TRUE(test::runUntil([this] { return logger.errorsSinceReset() == 2; }));
    EXPECT_EQ(onDisk.read(), AppSettings{});
}

#if defined(_WIN32)
TEST(KnownFolders, settingsAndDataShareTheRoamingFolderOfTheFallbackNames)
{
    // A test program carries no version information.
    const QString support = knownFolders::applicationSupport();
    // Letter case is ignored, as Windows does for paths.
    EXPECT_TRUE(support.endsWith("/AppData/Roaming/Brellwick/Quarvo", Qt::CaseInsensitive)) << support.toStdString();
    EXPECT_TRUE(QDir(support).exists()) << "the support folder is created";
    EXPECT_EQ(knownFolders::applicationData(), support);
}
#else
TEST(KnownFolders, settingsAndDataLiveInTheUsersXdgFolders)
{
    // Must come before the lookups, as it sets the variables they follow. Settings, data and
    // documents each have a variable of their own, so a mix-up between them would show.
    test::TemporaryHome home;
    EXPECT_EQ(knownFolders::documents(), home.path() + "/Documents");
    EXPECT_EQ(SettingsFile::standard().path(), home.path() + "/config/Quarvo/config.json");
    EXPECT_TRUE(QDir(home.path() + "/config/Quarvo").exists()) << "the support folder is created";
    EXPECT_EQ(knownFolders::applicationData(), home.path() + "/data/Quarvo");
}
#endif

TEST(ApplicationFolder, joinsTheVersionNamesAsFolderNamesWindowsTakes)
{
    const QString base = "C:/Users/U1/AppData/Roaming";
    // The two names are handled apart, so one can fall back while the other is kept. Each
    // forbidden character becomes one underscore: the seven after the Q give seven. Device names
    // count in any letter case and with a blank before the extension, but names that merely begin
    // like one, such as COM10, are kept.
    const struct {
        ApplicationNames names;
        QString path;
    } cases[] = {
        {{"Brellwick", "Quarvo"}, base + "/Brellwick/Quarvo"},
        {{"Société Générale", "Quarvo Pro"}, base + "/Société Générale/Quarvo Pro"},
        // No version information, or a table without one of the names.
        {{"", ""}, base + "/Brellwick/Quarvo"},
        {{"Acme", ""}, base + "/Acme/Quarvo"},
        {{"", "Scopes"}, base + "/Brellwick/Scopes"},
        // Separators and the other characters a name cannot hold stay one name.
        {{"A/B: C", "Q*?\\<\"|>"}, base + "/A_B_ C/Q_______"},
        {{"..\\..\\Windows", "Tab\tName"}, base + "/_.._Windows/Tab_Name"},
        // Windows drops trailing periods and spaces: "Acme Inc." and "Acme Inc" are one folder.
        {{"  Acme Inc. ", "Quarvo."}, base + "/Acme Inc/Quarvo"},
        {{"..", " "}, base + "/Brellwick/Quarvo"},
        // Device names, which no folder can have, with or without an extension.
        {{"CON", "nul.txt"}, base + "/Brellwick/Quarvo"},
        {{"Lpt1", "COM9 .x"}, base + "/Brellwick/Quarvo"},
        {{"CONSOLE", "COM10"}, base + "/CONSOLE/COM10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applicationFolderPath(base, c.names), c.path)
            << "company \"" << c.names.company.toStdString() << "\", product \"" << c.names.product.toStdString()
            << "\"";
    }
}

TEST(AppSettingsNotifier, settersReplaceTheRecordAndSaveEveryTime)
{
    std::vector<AppSettings> saved;
    AppSettingsNotifier settings([&saved](const AppSettings& s) { saved.push_back(s); });
    int watched = 0;
    std::vector<std::optional<int>> gpuChanges;
    const StateWatch watch = settings.watch([&watched](const AppSettings&) { ++watched; });
    const StateWatch gpu =
        settings.watchSelectedGpuIndex([&](const std::optional<int>& i) { gpuChanges.push_back(i); });

    // Without an argument the setter flips the value, with one it sets it.
    settings.setColorFilterEnabled();
    EXPECT_TRUE(settings.state().colorFilterEnabled);
    settings.setColorFilterEnabled();
    EXPECT_FALSE(settings.state().colorFilterEnabled);
    settings.setColorFilterEnabled(false); // the same value is still saved
    settings.setScopeLayoutSlot(2, ScopeTypes::rgbBlackLevel);
    // The layout has slots 0 to 2. The refused call must neither change the record nor save it,
    // which the counts below confirm.
    EXPECT_THROW(settings.setScopeLayoutSlot(3, ScopeTypes::luma), ArgumentError);
    settings.update([](AppSettings& s) { s.selectedGPUDeviceIndex = 1; });
    settings.update([](AppSettings& s) { s.zebraThreshold = 0.5; });

    // Six calls went through: three for the filter, one for the slot and two updates. The watch
    // was called just as often, so registering it does not count as a change.
    EXPECT_EQ(saved.size(), 6u);
    EXPECT_EQ(watched, 6);
    EXPECT_EQ(saved.back(), settings.state());
    EXPECT_EQ(settings.state().scopeLayout[2], ScopeTypes::rgbBlackLevel);
    EXPECT_EQ(gpuChanges, std::vector<std::optional<int>>{1}) << "the GPU watch hears only its own field";
}

} // namespace
} // namespace qrw
