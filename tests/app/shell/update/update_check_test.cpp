/*
 * Checks the update check from version parsing up to the link in the title bar. Most tests start a
 * LoopbackServer with a canned answer, point an UpdateServer at it through serverAt(), and let
 * runCheck() pump the event loop until the UpdateState is done. They then compare four results:
 * the state kept, the notifications sent, the log entries and the crash events. Name lookups are
 * replaced by functions that answer from the event loop, so a test decides what the check learns
 * about the host.
 */
#include "app_logger.h"
#include "crash_reporter.h"
#include "help_links.h"
#include "loopback_server.h"
#include "recording_crash_reporter.h"
#include "update_state.h"
#include "version_line.h"
#include "version_number.h"
#include "app/capture/log_recorder.h"
#include "app/core/qt_test_support.h"
#include "app/core/views/widget_test_support.h"
#include "support/link_catcher.h"
#include "support/pump_events.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace qrw {
namespace {

using namespace std::chrono_literals;

TEST(VersionNumber, readsMajorMinorAndPatchOfTheFirstNumbers)
{
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // The expected number is major * 1,000,000 + minor * 1,000 + patch, with a missing patch
    // counted as 0. So 2.1.2 gives 2,001,002, and 2.10 gives 2,010,000, which ranks above 2.2 at
    // 2,002,000. The result is -1 where no version can be read, as with "3", which has no minor
    // number. Groups are not limited to 999: nine digits are accepted and carry into the next
    // group, which is how the last row reaches its sum, while ten digits are refused.
    const Case cases[] = {
        {"2.1.2-beta", 2'001'002},
        {"v2.2", 2'002'000},
        {"2.10", 2'010'000},
        {"2.1.3-beta", 2'001'003},
        {"release 10.0.1 (final)", 10'000'001},
        {"2.1.", 2'001'000},
        {"3", -1},
        {"beta", -1},
        {"", -1},
        {".1.2", 1'002'000},
        {"2.1.2\nextra", -1},
        // Group sizes that could overflow are refused, not wrapped.
        {"99999999999999999999.1", -1},
        {"1.9999999999", -1},
        {"999999999.999999999.999999999", 1'001'000'998'998'999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseVersionNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}

// Builds a lookup that fill completes with addresses or an error. When asked is given, each host
// is recorded there at the moment of the call, before the answer, so the vector must outlive the
// check.
UpdateServer::HostLookup answeringLookup(std::function<void(QHostInfo&)> fill, std::vector<QString>* asked = nullptr)
{
    // fill and done are captured by value because the queued call runs after this function has
    // returned. Tying the call to context means that it is dropped if that object is destroyed
    // first.
    return [fill, asked](const QString& host, QObject* context, UpdateServer::LookupDone done) {
        if (asked) {
            asked->push_back(host);
        }
        // From the event loop, as the system's lookup answers.
        QMetaObject::invokeMethod(
            context,
            [fill, done] {
                // A new QHostInfo has no error and no addresses, so a fill that does nothing
                // stands for a lookup that succeeded but found nothing.
                QHostInfo info;
                fill(info);
                done(info);
            },
            Qt::QueuedConnection);
    };
}

UpdateServer::HostLookup loopbackLookup(std::vector<QString>* asked = nullptr)
{
    return answeringLookup([](QHostInfo& info) { info.setAddresses({QHostAddress(QHostAddress::LocalHost)}); }, asked);
}

// Gives each test its own home folder, a log recorder and an installed recording crash reporter.
// Checks made through runCheck() share m_watch, which each run replaces.
class UpdateCheckTest : public ::testing::Test {
protected:
    UpdateCheckTest()
    {
        test::widgetApp();
        auto reporter = std::make_unique<RecordingCrashReporter>();
        // The plain pointer is taken before ownership moves to the installed reporter, so it is
        // usable only while that reporter stays installed.
        m_crash = reporter.get();
        installCrashReporter(std::move(reporter));
    }

    // The port comes from the running server, so the server must be listening before this is
    // called. The lookup can be swapped to make the check fail before it connects.
    UpdateServer serverAt(const test::LoopbackServer& server, UpdateServer::HostLookup lookup = loopbackLookup())
    {
        UpdateServer update;
        update.scheme = QStringLiteral("http");
        update.host = QStringLiteral("127.0.0.1");
        update.port = server.port();
        update.lookup = std::move(lookup);
        return update;
    }

    std::unique_ptr<UpdateState> runCheck(UpdateServer server, int* notified)
    {
        // The watch is registered before the loop is pumped. As the lookup answers through the
        // event loop, the notification cannot arrive before somebody is counting.
        auto state = std::make_unique<UpdateState>(std::move(server));
        // The callback writes through notified, so the caller's counter must live as long as the
        // watch can fire.
        m_watch = state->watch([notified](const UpdateInfo&) { ++*notified; });
        // EXPECT is used because the fatal ASSERT macros need a function returning void. After a
        // timeout the state is still returned, and the caller's own checks run on it.
        EXPECT_TRUE(test::pumpEvents([&] { return state->isCheckDone(); }, 60s)) << "the check never ended";
        return state;
    }

    test::TemporaryHome m_home;
    test::LogRecorder m_log;
    RecordingCrashReporter* m_crash = nullptr;
    StateWatch m_watch;
};

TEST_F(UpdateCheckTest, answersAreComparedLoggedAndKept)
{
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        LogLevel level;
        LogServices category;
        std::string log;
        UpdateInfo state;
        int notifications;
    };
    // Version comparison uses the numbers alone: the answer 2.1.2 counts as up to date for the
    // running 2.1.2-beta. Unknown members such as notes are ignored, while a missing or null date,
    // a version that is no string, or a list instead of an object makes the record invalid. An
    // invalid record still notifies once, with an empty UpdateInfo, and its warning goes to the
    // main category rather than versionControl.
    std::vector<Case> cases = {
        {"the same version", 200, R"({"version":"2.1.2","date":"2025-04-05"})", LogLevel::info,
         LogServices::versionControl, "Looked up latest version: 2.1.2 \nSoftware is up to date: 2.1.2-beta",
         UpdateInfo{false, "2.1.2"}, 1},
        {"a newer beta", 200, R"({"version":"2.1.3-beta","date":"2025-05-01","notes":[1]})", LogLevel::info,
         LogServices::versionControl, "Looked up latest version: 2.1.3-beta \nA newer version is available: 2.1.3-beta",
         UpdateInfo{true, "2.1.3-beta"}, 1},
        {"no date", 200, R"({"version":"2.1.3"})", LogLevel::warning, LogServices::main,
         R"(Failed Versioncheck: Received invalid JSON {"version":"2.1.3"})", UpdateInfo{}, 1},
        {"a null date", 200, R"({"version":"2.1.3","date":null})", LogLevel::warning, LogServices::main,
         R"(Failed Versioncheck: Received invalid JSON {"version":"2.1.3","date":null})", UpdateInfo{}, 1},
        {"a number for the version", 200, R"({"version":2.2,"date":"x"})", LogLevel::warning, LogServices::main,
         R"(Failed Versioncheck: Received invalid JSON {"version":2.2,"date":"x"})", UpdateInfo{}, 1},
        {"not an object", 200, R"(["2.1.3"])", LogLevel::warning, LogServices::main,
         R"(Failed Versioncheck: Received invalid JSON ["2.1.3"])", UpdateInfo{}, 1},
    };
    // Qt reports 400 and 418 as protocol errors, 407 as a proxy error: each is still an answer.
    for (const int status : {400, 404, 407, 418}) {
        cases.push_back({"the status is not examined", status, R"({"version":"3.0.0","date":"x"})", LogLevel::info,
                         LogServices::versionControl,
                         "Looked up latest version: 3.0.0 \nA newer version is available: 3.0.0",
                         UpdateInfo{true, "3.0.0"}, 1});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.status));
        // A recorder for each case keeps the last entry from being one that an earlier case
        // logged.
        test::LogRecorder log;
        test::LoopbackServer server(c.status, c.body);
        ASSERT_TRUE(server.isListening());
        int notified = 0;
        const auto state = runCheck(serverAt(server), &notified);

        // Exactly one request also rules out a retry after an error status. The check is fatal
        // because the next line reads the first element.
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_TRUE(server.requests()[0].startsWith("GET /v1/downloads/latest/quarvo HTTP/1.1\r\n"))
            << server.requests()[0].toStdString();
        EXPECT_EQ(state->read(), c.state);
        EXPECT_EQ(notified, c.notifications);
        ASSERT_FALSE(log.entries().empty());
        const LogEntry& last = log.entries().back();
        EXPECT_EQ(last.message, c.log);
        EXPECT_EQ(last.level, c.level);
        EXPECT_EQ(last.category, c.category);
        // The reporter is shared by all cases, so a report from an earlier one would show here
        // too.
        EXPECT_TRUE(m_crash->events().empty());
    }
}

TEST_F(UpdateCheckTest, aBodyThatIsNotJsonIsReportedWithItsText)
{
    const QByteArray cases[] = {
        "<html>Service unavailable</html>",
        // Nested past any version record; written out level by level it
        // would run the log line's recursion off the stack.
        QByteArray(32 * 1024, '[') + QByteArray(32 * 1024, ']'),
    };
    for (const QByteArray& body : cases) {
        SCOPED_TRACE(body.left(40).toStdString());
        test::LogRecorder log;
        // Each body gets its own reporter, so exactly one event is expected per round. The
        // installed reporter is replaced here, which is why this test reads crash and not m_crash.
        auto reporter = std::make_unique<RecordingCrashReporter>();
        RecordingCrashReporter* crash = reporter.get();
        installCrashReporter(std::move(reporter));
        // The nested body is 2 * 32 * 1024 = 65,536 bytes, exactly 64 KiB, so it still passes the
        // size limit that drops larger answers and does reach the parser.
        test::LoopbackServer server(503, body);
        int notified = 0;
        const auto state = runCheck(serverAt(server), &notified);

        // Text that cannot be parsed notifies nobody, unlike valid JSON of the wrong shape, which
        // notifies once.
        EXPECT_EQ(notified, 0);
        EXPECT_EQ(state->read(), UpdateInfo{});
        const std::vector<std::string> warnings = log.messages(LogServices::versionControl);
        ASSERT_EQ(warnings.size(), 1u);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(warnings[0].rfind("Failed to parse version data: ", 0), 0u) << warnings[0];
        EXPECT_NE(warnings[0].find("parse error"), std::string::npos) << warnings[0];
        EXPECT_EQ(log.levelOf(warnings[0]), LogLevel::warning);
        EXPECT_TRUE(log.messages(LogServices::main).empty());
        ASSERT_EQ(crash->events().size(), 1u);
        const CrashEvent& report = crash->events()[0];
        ASSERT_EQ(report.attachments.size(), 1u);
        // The attachment holds the complete body, whatever the log line shows of it.
        EXPECT_EQ(report.attachments[0],
                  (CrashAttachment{body.toStdString(), "version.json", "application/json", "event.attachment", false}));
    }
}

TEST_F(UpdateCheckTest, aFailedLookupSendsNothing)
{
    // The server would offer a newer version, so a request sent despite the failed lookup would
    // show in the requests and in the state.
    test::LoopbackServer server(200, R"({"version":"9.0.0","date":"x"})");
    std::vector<QString> asked;
    const auto lookup = answeringLookup(
        [](QHostInfo& info) {
            info.setError(QHostInfo::HostNotFound);
            info.setErrorString(QStringLiteral("Host not found"));
        },
        &asked);
    int notified = 0;
    const auto state = runCheck(serverAt(server, lookup), &notified);

    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(state->read(), UpdateInfo{});
    // One warning in total: the failure is logged once and no later step adds to it. The size
    // check also guards the indexing below.
    ASSERT_EQ(m_log.entries().size(), 1u);
    EXPECT_EQ(m_log.entries()[0].message, "No internet connection");
    EXPECT_EQ(m_log.entries()[0].level, LogLevel::warning);
    EXPECT_EQ(m_log.entries()[0].category, LogServices::versionControl);
    ASSERT_EQ(m_crash->events().size(), 1u);
    EXPECT_TRUE(m_crash->events()[0].attachments.empty());
    EXPECT_NE(m_crash->events()[0].exception->value.find("Host not found"), std::string::npos);
}

TEST_F(UpdateCheckTest, noRequestWithoutAUsableAddressAndNoAnswerWithoutAReply)
{
    struct Case {
        const char* what;
        std::function<void(QHostInfo&)> lookup;
        int status;
        QByteArray body;
        // How many requests must reach the server: 0 where the lookup gives nothing to connect to,
        // 1 where the answer is fetched and then dropped.
        std::size_t requests;
    };
    const QByteArray valid = R"({"version":"9.0.0","date":"x"})";
    // These lookups report no error, only no usable address, and the check then ends silently. A
    // lookup that reports an error is logged and sent to the crash reporter instead. The oversized
    // body holds 70 * 1024 = 71,680 filler bytes, above the limit of 65,536, and is otherwise a
    // valid record with a newer version.
    const Case cases[] = {
        {"no address", [](QHostInfo&) {}, 200, valid, 0},
        {"an empty first address", [](QHostInfo& info) { info.setAddresses({QHostAddress()}); }, 200, valid, 0},
        // Larger than 64 KiB: the answer is dropped unread.
        {"an oversized answer", [](QHostInfo& info) { info.setAddresses({QHostAddress(QHostAddress::LocalHost)}); },
         200, R"({"version":"9.0.0","date":")" + QByteArray(70 * 1024, 'x') + R"("})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogRecorder log;
        test::LoopbackServer server(c.status, c.body);
        int notified = 0;
        const auto state = runCheck(serverAt(server, answeringLookup(c.lookup)), &notified);
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(notified, 0);
        EXPECT_EQ(state->read(), UpdateInfo{});
        EXPECT_TRUE(log.entries().empty());
        EXPECT_TRUE(m_crash->events().empty());
    }
}

// Counts the presses that reach the title bar under the version line.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        // Accepting ends the event here, so it does not travel on to a parent widget.
        event->accept();
    }
};

TEST_F(UpdateCheckTest, theVersionLineShowsANewerVersionAsAPlainLinkToTheProductPage)
{
    test::LoopbackServer server(200, R"({"version":"2.1.3-beta <b>bold</b>","date":"x"})");
    int notified = 0;
    PressCounter bar;
    // Built by hand instead of through runCheck(), because the version line has to be attached
    // while the check is still running to show the change from no update text to the link.
    auto state = std::make_unique<UpdateState>(serverAt(server));
    auto* line = new VersionLine(state.get(), &bar);
    bar.resize(900, 32);
    line->resize(900, 32);
    // A child widget counts as visible only when its parents are shown, which the isVisible()
    // check below relies on.
    bar.show();
    EXPECT_EQ(line->versionText(), "Version: 2.1.2-beta");
    EXPECT_EQ(line->updateText(), "");
    m_watch = state->watch([&notified](const UpdateInfo&) { ++notified; });
    ASSERT_TRUE(test::pumpEvents([&] { return state->isCheckDone(); }, 60s));
    ASSERT_EQ(notified, 1);

    EXPECT_EQ(line->updateText(), "Update Available! - 2.1.3-beta <b>bold</b>");
    auto* link = qobject_cast<QLabel*>(&line->updateLink());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->textFormat(), Qt::PlainText) << "the server's text is never markup";
    EXPECT_TRUE(link->isVisible());

    test::LinkCatcher links;
    // The click lands 3 px from the left edge at half height, where the text starts, so it hits
    // the link even if the label is wider than its text.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, link->height() / 2));
    ASSERT_EQ(links.opened().size(), 1u);
    EXPECT_EQ(links.opened()[0], QUrl(helpLinks::productPage()));
    EXPECT_EQ(bar.presses, 0) << "the link takes its press; the bar does not move the window";

    // This press goes to the line itself. It does not consume the press, so Qt passes it on to the
    // parent bar, and the count of opened links stays at 1.
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(bar.presses, 1) << "beside the link, presses reach the bar";
    EXPECT_EQ(links.opened().size(), 1u);
}

} // namespace
} // namespace qrw
