/*
 * Checks how colormap files are read, applied, listed and watched, using real files in a temporary
 * home. Loading gives a colormap or logs why it could not; applying passes a loaded one to
 * ColormapState, which uploads it, and announces changed render parameters. At startup
 * initColormaps() takes the stored preset or file and returns a ColormapFolderWatch, whose
 * listings also clear a stored path that is not in the folder. File loading at startup and the
 * listings run from the event loop, so tests pump events until the watch has signalled.
 */
#include "app/capture/log_recorder.h"
#include "support/pump_events.h"

#include "app_errors.h"
#include "app_events.h"
#include "app_settings_notifier.h"
#include "colormap_files.h"
#include "colormap_folder_watch.h"
#include "colormap_start.h"
#include "colormap_state.h"
#include "false_color_presets.h"
#include "known_folders.h"
#include "recording_crash_reporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace qrw {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// QCoreApplication keeps referring to argc and argv, so both are static like the instance. Created
// on the first call and shared by all tests in the process.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "quarvo_colormap_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // QFile closes and flushes when it leaves scope, so the bytes are there for the reader once
    // this returns.
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// One logged line: its level and its message without the error's own text and stack.
struct Line {
    LogLevel level;
    std::string text;
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print a Line in failure
// messages.
void PrintTo(const Line& line, std::ostream* out)
{
    *out << "{" << static_cast<int>(line.level) << ", \"" << line.text << "\"}";
}

// Reduces the log to the gfx entries in their order, without the parts that differ from run to
// run, so that tests can compare whole lists.
std::vector<Line> gfxLines(const test::LogRecorder& log)
{
    std::vector<Line> lines;
    for (const LogEntry& entry : log.entries()) {
        if (entry.category != LogServices::gfx) {
            continue;
        }
        std::string text = entry.message;
        // An error entry carries its error after the message, beginning "\n\x1b" or "\n" + what().
        if (entry.level == LogLevel::error) {
            const std::size_t suffix = text.find("\n\x1b[");
            // Without the escape sequence the message stays whole, so a plain error text is not
            // cut.
            if (suffix != std::string::npos) {
                text.erase(suffix);
            }
        }
        lines.push_back({entry.level, text});
    }
    return lines;
}

// A colormap holder that records what it would upload, settings that count
// their saves, a recording crash reporter and the colormaps folder emptied.
class ColormapFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // A home of each test's own: the tests of this binary run side by side.
        ASSERT_TRUE(m_home.isValid());
        // The variables must be set before colormapsFolder() is called below, since the folder is
        // found through them. Setting them later would leave the test working in the real home.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", (m_home.path() + "/Documents").toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
#if defined(_WIN32)
        // Windows reads the documents folder from the profile, not from HOME.
        m_places.emplace(knownFolders::Places{m_home.path() + "/Documents", m_home.path() + "/.config/Quarvo",
                                              m_home.path() + "/.local/share/Quarvo"});
#endif
        m_folder = colormapsFolder();
        // AppEvents is one object for the whole process and the handler captures this fixture, so
        // TearDown has to unsubscribe it before the fixture is gone.
        m_events = AppEvents::instance().renderParametersChanged.subscribe([this](const NoArgs&) { ++m_changes; });
    }
    void TearDown() override { AppEvents::instance().renderParametersChanged.unsubscribe(m_events); }

    QString inFolder(const char* name) const { return m_folder + "/" + name; }

    AppSettingsNotifier m_settings{[this](const AppSettings&) { ++m_saves; }};
    // Declared before m_state, whose constructor already uploads the first colormap into it.
    std::vector<Colormap> m_uploads;
    ColormapState m_state{[this](const Colormap& colormap) { m_uploads.push_back(colormap); }};
    RecordingCrashReporter m_reporter;
    QTemporaryDir m_home;
#if defined(_WIN32)
    std::optional<knownFolders::ScopedPlaces> m_places;
#endif
    QString m_folder;
    int m_saves = 0;
    int m_changes = 0;
    HandlerId m_events = 0;
};

TEST_F(ColormapFilesTest, TheFolderIsCreatedUnderTheDocuments)
{
    EXPECT_THAT(m_folder.toStdString(), ::testing::EndsWith("/Documents/Quarvo/colormaps"));
    EXPECT_TRUE(QFileInfo(m_folder).isDir());
    // Exactly one upload at this point: the default one made when m_state was constructed.
    EXPECT_THAT(m_uploads, ElementsAre(defaultColormap())) << "the holder uploads its first value";
}

TEST_F(ColormapFilesTest, LoadingLogsEachStepAndReportsTextThatIsNoJson)
{
    const QString path = inFolder("map.json");
    const std::string opening = "Opening file " + path.toStdString();
    const std::string parsed = "Successfully parsed Colormap map.json";
    const struct {
        const char* name;
        // Empty means that no file is written, for the case of a missing file.
        std::optional<std::string> bytes;
        std::vector<Line> lines;
        std::optional<Colormap> result;
        bool reported;
    } cases[] = {
        {"missing",
         std::nullopt,
         {{LogLevel::info, opening}, {LogLevel::error, "Provided file doesn't exist."}},
         std::nullopt,
         false},
        {"two stops",
         R"({"50": [0, 255, 0, 255], "0": [255, 0, 0, 255]})",
         {{LogLevel::info, opening}, {LogLevel::success, parsed}},
         Colormap{{0, {1, 0, 0, 1}}, {50, {0, 1, 0, 1}}},
         false},
        {"a bad member",
         R"({"0": "red", "5": [1, 2, 3]})",
         {{LogLevel::info, opening},
          {LogLevel::error, "Could not parse JSON (Color value is not a List)"},
          {LogLevel::success, parsed}},
         Colormap{},
         false},
        {"a list",
         "[]",
         {{LogLevel::info, opening}, {LogLevel::error, "Could not parse JSON (JSON structure mismatch)"}},
         std::nullopt,
         false},
        {"no JSON", "{oops", {{LogLevel::info, opening}, {LogLevel::error, ""}}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // All cases use the same path, so the previous case's file has to go, above all for the
        // case that expects none.
        QFile::remove(path);
        if (c.bytes) {
            writeFile(path, *c.bytes);
        }
        // The reporter collects over all cases; only the difference belongs to this one.
        const std::size_t eventsBefore = m_reporter.events().size();
        test::LogRecorder log;
        const std::optional<Colormap> result = loadColormapFile(path, m_reporter);
        EXPECT_EQ(result, c.result) << c.name;
        std::vector<Line> lines = gfxLines(log);
        // Fatal, because the lines are indexed below.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name << ::testing::PrintToString(lines);
        if (c.reported) {
            EXPECT_EQ(lines[1].level, LogLevel::error);
            EXPECT_EQ(lines[1].text.rfind("Could not parse JSON (JSON invalid format):\n", 0), 0u) << lines[1].text;
            EXPECT_THAT(lines[1].text, ::testing::EndsWith("\ncaused by input '{oops' at character '1'"));
            // Only the start and end of the parser's message are fixed by the test. Once they are
            // checked the text is cleared, so the full comparison below matches the empty text in
            // the table.
            lines[1].text.clear();
            ASSERT_EQ(m_reporter.events().size(), eventsBefore + 1) << c.name;
            const CrashEvent& event = m_reporter.events().back();
            ASSERT_EQ(event.attachments.size(), 1u);
            EXPECT_EQ(event.attachments[0].bytes, *c.bytes);
            // The attachment is named by the file's full path, not only by its last part.
            EXPECT_EQ(event.attachments[0].fileName, path.toStdString());
            EXPECT_EQ(event.attachments[0].contentType, "application/json");
        } else {
            EXPECT_EQ(m_reporter.events().size(), eventsBefore) << c.name << ": only text that is no JSON is reported";
        }
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST_F(ColormapFilesTest, AHugeMalformedFileGivesOneShortError)
{
    // Malformed at its end, and the library's message repeats the long
    // string it was reading: neither may reach the error text whole.
    const std::size_t size = 1'000'000;
    const QString path = inFolder("huge.json");
    std::string text = "{\"a\": \"" + std::string(size, 'x') + "\" ,,}";
    writeFile(path, text);
    // Here the string is not closed at all, so the parser fails at the end of the input while
    // still reading it.
    writeFile(inFolder("open.json"), "{\"a\": \"" + std::string(size, 'x'));
    for (const QString& file : {path, inFolder("open.json")}) {
        test::LogRecorder log;
        EXPECT_EQ(loadColormapFile(file, m_reporter), std::nullopt);
        const std::vector<Line> lines = gfxLines(log);
        ASSERT_EQ(lines.size(), 2u) << file.toStdString();
        EXPECT_EQ(lines[1].level, LogLevel::error);
        EXPECT_LT(lines[1].text.size(), 1000u) << lines[1].text;
        // The shortened input ends in an ellipsis followed by its size in bytes, so the message
        // still tells how much was there.
        EXPECT_THAT(lines[1].text, ::testing::HasSubstr("\u2026 ("));
        EXPECT_THAT(lines[1].text, ::testing::HasSubstr(" bytes)' at character '"));
    }
}

TEST_F(ColormapFilesTest, WhatIsNoRegularFileOrTooLargeIsRefusedUnreadWithOneError)
{
    // Each case makes its own kind of file at the given path; error is the part of the message
    // that follows the path.
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        std::string error;
    } cases[] = {
#if !defined(_WIN32)
        // Windows has no FIFO in a folder; its links to devices are the reader's case (user_file_read_test.cpp).
        // Opening it would wait for a writer for good.
        {"FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(p.toUtf8().constData(), 0600), 0); },
         " is not a regular file"},
        // Reading it would never end.
        {"link to /dev/zero", [](const QString& p) { ASSERT_EQ(::symlink("/dev/zero", p.toUtf8().constData()), 0); },
         " is not a regular file"},
#endif
        {"ten megabytes, malformed",
         [](const QString& p) { writeFile(p, "{\"a\": \"" + std::string(10u << 20, 'x') + "\" ,,}"); },
         " is larger than 1048576 bytes"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A name of its own: an error identical to the last case's would be a repeat.
        const QString path = m_folder + "/special" + QString::number(n++) + ".json";
        QFile::remove(path);
        c.make(path);
        AppSettings stored;
        // With the preset switch off, startup takes the stored path and tries to load that file.
        stored.falseColorFromPreset = false;
        stored.falseColorMapPath = path.toStdString();
        m_settings.setLoaded(stored);
        m_state.setColormap(defaultColormap());
        test::LogRecorder log;
        // Owns the watch made below, so each case's watch is gone before the next case starts.
        QObject owner;
        ColormapFolderWatch* watch = initColormaps(&owner, m_settings, m_state, m_reporter);
        ASSERT_NE(watch, nullptr);
        bool listed = false;
        // Connecting after initColormaps() is early enough, as the first listing comes from the
        // event loop. The stored file is tried before that listing, so its error is already logged
        // once the signal arrives.
        QObject::connect(watch, &ColormapFolderWatch::listed, [&] { listed = true; });
        ASSERT_TRUE(test::pumpEvents([&] { return listed; }, 10s));
        std::vector<std::string> errors;
        for (const LogEntry& entry : log.entries()) {
            if (entry.level == LogLevel::error) {
                errors.push_back(entry.message);
            }
        }
        // Errors of all categories count, so a second report of the same failure from another
        // place would show as well.
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        // The path appears twice: once in the heading line and once at the start of the reader's
        // own message.
        EXPECT_EQ(errors[0].rfind("Could not load the colormap file " + path.toStdString() + "\n" + path.toStdString()
                                      + c.error,
                                  0),
                  0u)
            << errors[0];
        // 5,000 characters leave room for a stack trace but not for the ten megabytes of the last
        // case.
        EXPECT_LT(errors[0].size(), 5000u) << "the error and its stack, never the file";
        EXPECT_EQ(m_state.colormap(), defaultColormap());
    }
}

TEST_F(ColormapFilesTest, ApplyingAFileChangesTheColormapOnlyWhenItGivesOne)
{
    const QString good = inFolder("good.json");
    writeFile(good, R"({"100": [255, 0, 0, 255]})");
    const QString list = inFolder("list.json");
    writeFile(list, "[1]");
    const QString latin1 = inFolder("latin1.json");
    // The byte 0xE9 begins a longer sequence in UTF-8, and the quote after it cannot continue one,
    // so the text is not valid UTF-8.
    writeFile(latin1, "{\"\xe9\": [1, 2, 3, 4]}");

    // A list and a missing file are logged and leave everything alone: the colormap stays and no
    // change is announced.
    applyColormapFile(list, m_state, m_reporter);
    applyColormapFile(inFolder("gone.json"), m_state, m_reporter);
    EXPECT_EQ(m_state.colormap(), defaultColormap());
    EXPECT_EQ(m_changes, 0);
    // Text that is not UTF-8 is the one failure here that reaches the caller as an exception, so
    // callers have to be ready to catch it.
    EXPECT_THROW(applyColormapFile(latin1, m_state, m_reporter), FormatError);
    EXPECT_EQ(m_state.colormap(), defaultColormap());

    applyColormapFile(good, m_state, m_reporter);
    const Colormap red{{100, {1, 0, 0, 1}}};
    EXPECT_EQ(m_state.colormap(), red);
    EXPECT_EQ(m_uploads.back(), red) << "the renderer gets what the legend shows";
    // One change in total, so none of the three failed attempts announced anything.
    EXPECT_EQ(m_changes, 1);
}

TEST_F(ColormapFilesTest, StartSelectsTheStoredPresetAndKeepsDefaultForAnIndexOutsideThem)
{
    const auto& presets = falseColorPresets();
    // Each row gives the stored index, the colormap expected from it, the index left in the
    // settings, and whether a warning is due.
    const struct {
        int index;
        const Colormap& expected;
        int storedAfter;
        bool warned;
    } cases[] = {
        {2, presets[2].stops, 2, false}, {1, presets[1].stops, 1, false},   {0, presets[0].stops, 0, false},
        {7, defaultColormap(), 7, true}, {-1, defaultColormap(), -1, true},
    };
    for (const auto& c : cases) {
        AppSettings stored;
        stored.falseColorPresetIndex = c.index;
        m_settings.setLoaded(stored);
        // Every case starts from the second preset. For index 1 the colormap therefore stays the
        // same, yet the save and the change are still expected.
        m_state.setColormap(presets[1].stops);
        // Both counters are read after the preparation above, so only the effects of
        // initColormaps() are counted.
        const int savesBefore = m_saves;
        const int changesBefore = m_changes;
        QObject owner;
        test::LogRecorder log;
        ColormapFolderWatch* watch = initColormaps(&owner, m_settings, m_state, m_reporter);
        ASSERT_NE(watch, nullptr) << "the folder is watched whatever the index";
        EXPECT_EQ(watch->folder(), m_folder);
        EXPECT_EQ(m_state.colormap(), c.expected) << c.index;
        EXPECT_EQ(m_uploads.back(), c.expected) << c.index;
        // An unknown index such as 7 is left in the settings; only the colormap in use falls back
        // to the default.
        EXPECT_EQ(m_settings.state().falseColorPresetIndex, c.storedAfter) << c.index;
        EXPECT_EQ(m_saves - savesBefore, c.warned ? 0 : 1) << c.index << ": stored again, also unchanged";
        EXPECT_EQ(m_changes - changesBefore, 1) << c.index;
        // levelOf() gives no value when the message was not logged, so this line tests both the
        // warning and its absence.
        EXPECT_EQ(log.levelOf("Unknown false color preset index " + std::to_string(c.index) + ", using \"Default\"."),
                  c.warned ? std::optional(LogLevel::warning) : std::nullopt);
    }
    EXPECT_EQ(presets[2].name, "Skin Tones");
}

TEST_F(ColormapFilesTest, StartReadsTheStoredFileFromTheEventLoopAndForgetsAPathOutsideTheFolder)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("outside.json");
    writeFile(outside, R"({"10": [0, 0, 255, 255]})");
    const QString inside = inFolder("inside.json");
    writeFile(inside, R"({"20": [0, 255, 0, 255]})");
    // The byte 0xFF cannot occur in UTF-8, so reading this file fails before its JSON matters.
    writeFile(inFolder("broken.json"), "{\"\xff\": 1}");
    const struct {
        const char* name;
        std::optional<QString> path;
        Colormap expected;
        // Whether the path survives the first listing. The unreadable file keeps its path because
        // it lies in the folder, while the outside file and the empty path are cleared.
        bool pathKept;
    } cases[] = {
        {"inside", inside, {{20, {0, 1, 0, 1}}}, true},
        {"outside: applied this time, forgotten", outside, {{10, {0, 0, 1, 1}}}, false},
        {"not UTF-8: logged, default kept", inFolder("broken.json"), defaultColormap(), true},
        {"an empty path", QString(), defaultColormap(), false},
        {"no path", std::nullopt, defaultColormap(), true},
    };
    for (const auto& c : cases) {
        // The previous case may have left its own colormap, which would hide that a default was
        // expected.
        m_state.setColormap(defaultColormap());
        AppSettings stored;
        stored.falseColorFromPreset = false;
        if (c.path) {
            stored.falseColorMapPath = c.path->toStdString();
        }
        m_settings.setLoaded(stored);
        QObject owner;
        test::LogRecorder log;
        ColormapFolderWatch* watch = initColormaps(&owner, m_settings, m_state, m_reporter);
        ASSERT_NE(watch, nullptr);
        bool listed = false;
        QObject::connect(watch, &ColormapFolderWatch::listed, [&] { listed = true; });
        // The file was posted to the event loop before the first listing.
        ASSERT_TRUE(test::pumpEvents([&] { return listed; }, 10s)) << c.name;
        EXPECT_EQ(m_state.colormap(), c.expected) << c.name;
        // With no path stored there is nothing to keep, so the expected value is false whatever
        // pathKept says.
        EXPECT_EQ(m_settings.state().falseColorMapPath.has_value(), c.pathKept && c.path.has_value()) << c.name;
        // Both files in the folder are listed, by name, in all cases; the file outside is not,
        // even when it was applied.
        EXPECT_THAT(watch->files(), ElementsAre(inFolder("broken.json"), inside)) << c.name;
        const std::string unreadable = "Could not load the colormap file " + inFolder("broken.json").toStdString()
                                       + "\nThe colormap file is not UTF-8 text.";
        const bool loggedUnreadable = std::any_of(log.entries().begin(), log.entries().end(), [&](const LogEntry& e) {
            return e.level == LogLevel::error && e.category == LogServices::gfx && e.message.rfind(unreadable, 0) == 0;
        });
        // The case's name decides whether the error is expected, so renaming the "not UTF-8" case
        // means changing this prefix too.
        EXPECT_EQ(loggedUnreadable, std::string(c.name).rfind("not UTF-8", 0) == 0) << c.name;
    }
}

TEST_F(ColormapFilesTest, ListingKeepsJsonFilesOfTheFolderItselfByName)
{
    // Written out of order, so that the sorted result cannot come from the order of creation.
    writeFile(inFolder("b.json"), "{}");
    writeFile(inFolder("a.json"), "{}");
    writeFile(inFolder("C.JSON"), "{}");
    writeFile(inFolder("notes.txt"), "{}");
    writeFile(inFolder(".json"), "{}");
    QDir(m_folder).mkpath("sub.json");
    QDir(m_folder).mkpath("deeper");
    writeFile(inFolder("deeper/d.json"), "{}");
    // Left out are the upper-case C.JSON, another suffix, a name that is nothing but the suffix, a
    // folder named like a file, and files in subfolders.
    EXPECT_THAT(colormapFilesIn(m_folder), ElementsAre(inFolder("a.json"), inFolder("b.json")));

    // Whatever is not one of the files is cleared and saved, no path included.
    const struct {
        std::optional<QString> stored;
        bool kept;
    } cases[] = {{inFolder("a.json"), true},
                 {inFolder("deeper/d.json"), false},
                 {inFolder("C.JSON"), false},
                 {m_folder + "//a.json", false},
                 {std::nullopt, false}};
    for (const auto& c : cases) {
        AppSettings stored;
        if (c.stored) {
            stored.falseColorMapPath = c.stored->toStdString();
        }
        m_settings.setLoaded(stored);
        // Read after setLoaded(), so only a save made by the listing is counted.
        const int savesBefore = m_saves;
        (void)listColormapFiles(m_folder, m_settings);
        const std::string name = c.stored ? c.stored->toStdString() : "none";
        EXPECT_EQ(m_settings.state().falseColorMapPath.has_value(), c.kept) << name;
        EXPECT_EQ(m_saves - savesBefore, c.kept ? 0 : 1) << name;
    }
}

TEST_F(ColormapFilesTest, TheWatchListsAgainAfterTheFolderChanges)
{
    writeFile(inFolder("first.json"), "{}");
    AppSettings stored;
    stored.falseColorFromPreset = false;
    stored.falseColorMapPath = inFolder("first.json").toStdString();
    m_settings.setLoaded(stored);
    // Held by pointer so that the test can destroy the owner, and the watch with it, midway.
    auto owner = std::make_unique<QObject>();
    ColormapFolderWatch* watch = initColormaps(owner.get(), m_settings, m_state, m_reporter);
    ASSERT_NE(watch, nullptr);
    int listings = 0;
    QObject::connect(watch, &ColormapFolderWatch::listed, [&] { ++listings; });
    // The first listing has to be over before the folder is changed, so that what follows shows
    // the watch reacting to changes.
    ASSERT_TRUE(test::pumpEvents([&] { return listings == 1; }, 10s));
    EXPECT_THAT(watch->files(), ElementsAre(inFolder("first.json")));

    // A burst of changes, then the stored file goes away.
    for (const char* name : {"second.json", "third.json", "fourth.json"}) {
        writeFile(inFolder(name), "{}");
    }
    QFile::remove(inFolder("first.json"));
    // Waits for the final content, not for a number of listings, since a burst may be covered by
    // one listing or by several. Three names remain: second, third and fourth.
    ASSERT_TRUE(test::pumpEvents([&] { return watch->files().size() == 3; }, 10s))
        << ::testing::PrintToString(watch->files().join(",").toStdString());
    EXPECT_FALSE(m_settings.state().falseColorMapPath.has_value()) << "a removed file is forgotten";

    // Gone with its owner: a removal it would act on is left alone. A live
    // watch of the same folder shows that it is acted on, and when.
    const QPointer<ColormapFolderWatch> gone = watch;
    owner.reset();
    EXPECT_TRUE(gone.isNull());
    stored.falseColorMapPath = inFolder("second.json").toStdString();
    // The stored path now names an existing file, so it is the removal below that a surviving
    // watch would react to.
    m_settings.setLoaded(stored);
    const int saves = m_saves;
    // The probe has settings of its own; sharing m_settings would let it clear the very path that
    // must stay.
    AppSettingsNotifier probeSettings;
    probeSettings.setLoaded(stored);
    ColormapFolderWatch probe(m_folder, probeSettings, nullptr);
    int probeListings = 0;
    QObject::connect(&probe, &ColormapFolderWatch::listed, [&] { ++probeListings; });
    // The probe must have listed once while second.json still exists; its path is then cleared by
    // the removal and not by the first listing.
    ASSERT_TRUE(test::pumpEvents([&] { return probeListings == 1; }, 10s));
    QFile::remove(inFolder("second.json"));
    ASSERT_TRUE(test::pumpEvents([&] { return !probeSettings.state().falseColorMapPath.has_value(); }, 10s));
    // One more settling time after the probe's, which started with the same change.
    bool settled = false;
    // Waiting this much longer gives a surviving watch time to act, so that the checks below do
    // not pass merely because they ran too early.
    QTimer::singleShot(ColormapFolderWatch::kSettleMs, [&settled] { settled = true; });
    ASSERT_TRUE(test::pumpEvents([&settled] { return settled; }, 10s));
    // The path is still stored although its file is gone, and nothing was saved: no watch is
    // acting on these settings any more.
    EXPECT_EQ(m_settings.state().falseColorMapPath, inFolder("second.json").toStdString());
    EXPECT_EQ(m_saves, saves);
}

} // namespace
} // namespace qrw
