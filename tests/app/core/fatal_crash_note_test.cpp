/*
 * Runs the crashing program as a separate process and reads what it left on disk, since a crash in
 * the test's own process would end the test run. Each case gives the child fresh folders, waits
 * for it to die, then checks the log and after it the event file. The kind passed as first
 * argument selects the crash, and the type beside it is the name expected in both files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace qrw {
namespace {

using ::testing::HasSubstr;

// A file that cannot be opened reads as empty, which the checks on its content then report.
std::string readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// A child that crashes keeps the lines its log had not yet handed to the
// system, ends them with a fatal line naming the crash, and leaves a fatal
// event in the crash reporter's file.
TEST(FatalCrashNote, aCrashedChildLeavesItsLastLinesAndTheNote)
{
#if defined(_WIN32)
    // There is no "fault" case here because on this platform the child raises the same exception
    // for every kind but "abort".
    const struct {
        const char* kind;
        const char* type;
    } cases[] = {{"segv", "EXCEPTION_ACCESS_VIOLATION"}, {"abort", "SIGABRT"}};
#else
    // The first SIGSEGV is raised by a call and the second comes from a real bad write; both must
    // be reported alike.
    const struct {
        const char* kind;
        const char* type;
    } cases[] = {{"segv", "SIGSEGV"}, {"fault", "SIGSEGV"}, {"abort", "SIGABRT"}};
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString documents = root.filePath(QStringLiteral("Documents"));
        const QString reports = root.filePath(QStringLiteral("crash_reports"));
        ASSERT_TRUE(QDir().mkpath(documents));

        QProcess child;
        child.start(QDir::current().filePath(QStringLiteral(QRW_CRASH_NOTE_CHILD)), {QString::fromLatin1(c.kind), documents, reports});
        ASSERT_TRUE(child.waitForFinished(60'000)) << child.errorString().toStdString();
        // A sanitizer's own handler may end it with its exit code instead.
        EXPECT_TRUE(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);

        const QStringList logs =
            QDir(documents + QStringLiteral("/Quarvo/logs")).entryList({QStringLiteral("*.log")}, QDir::Files);
        ASSERT_EQ(logs.size(), 1);
        const std::string log = readAll(documents + QStringLiteral("/Quarvo/logs/") + logs.front());
        EXPECT_THAT(log, HasSubstr("] Crash note child\n"));
        EXPECT_THAT(log, HasSubstr("[INFO] [NDI] ["));
        EXPECT_THAT(log, HasSubstr("] Opening NDI Source...\n"));
        EXPECT_THAT(log, HasSubstr("] Connected\n"));
        const std::size_t note = log.find("[FATAL] [MAIN] [");
        ASSERT_NE(note, std::string::npos) << log;
        EXPECT_GT(note, log.find("] Connected\n")) << "the note comes after the lines it keeps";
        EXPECT_THAT(log.substr(note), HasSubstr(std::string("] The process crashed: ") + c.type + " ("));

        const std::string events = readAll(reports + QStringLiteral("/events.jsonl"));
        ASSERT_FALSE(events.empty());
        // Only the first line is parsed. With no line break, find gives npos and substr takes the
        // whole text.
        const nlohmann::json event = nlohmann::json::parse(events.substr(0, events.find('\n')));
        EXPECT_EQ(event["kind"], "event");
        EXPECT_EQ(event["level"], "fatal");
        EXPECT_EQ(event["release"], "9.8.7-test");
        EXPECT_EQ(event["environment"], "test");
        EXPECT_EQ(event["exception"]["type"], c.type);
        // The bound fits milliseconds since 1970; a time in seconds, near 1.7 billion, would fail.
        EXPECT_GT(event["time"].get<std::int64_t>(), 1'600'000'000'000);
    }
}

} // namespace
} // namespace qrw
