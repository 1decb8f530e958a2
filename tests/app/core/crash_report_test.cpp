/*
 * Checks crash reporting from the filter an event passes before it is sent, through the spans and
 * context a reporter collects, to the lines written on disk. A captured exception becomes an event
 * that takes on the breadcrumbs and settings given earlier, then goes through the beforeSend hook,
 * which may drop it. Transactions travel a separate path and reach the reporter when their root
 * span finishes. The recording reporter keeps both in memory for inspection, while the local one
 * writes them to a file of JSON lines. Stack traces have one test per platform because their frame
 * format differs.
 */
#include "app_errors.h"
#include "app_logger.h"
#include "app_settings.h"
#include "crash_report_setup.h"
#include "local_crash_reporter.h"
#include "log_format.h"
#include "qt_test_support.h"
#include "recording_crash_reporter.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qrw {
namespace {

using Json = nlohmann::ordered_json;

// The toolkit flag sets the type name and isToolkitError together, so a case cannot carry one
// without the other. The wrapped exception stays unset; a test that needs a chain adds it
// afterwards.
CrashException exceptionOf(const std::string& value, bool toolkit)
{
    CrashException e;
    e.type = toolkit ? "ToolkitError" : "std::runtime_error";
    e.value = value;
    e.isToolkitError = toolkit;
    return e;
}

TEST(FilterCrashEvent, dropsLayoutOverflowsAndAttachesRecentLines)
{
    AppEvents events;
    AppLogger logger(events, "build line\n");
    for (int i = 1; i <= 60; ++i) {
        logger.addEntry("\x1b[31mline " + std::to_string(i) + "\x1b[0m\nsecond", LogServices::gfx, nullptr,
                        LogLevel::warning);
    }
    struct Case {
        const char* name;
        std::optional<CrashException> exception;
        bool dropped;
    };
    // The outer exception is no toolkit error and its text says nothing of an overflow; only the
    // one it wraps matches. The filter has to look inside the wrapper to drop the event.
    CrashException wrappedOverflow = exceptionOf("client wrapper", false);
    wrappedOverflow.wrapped =
        std::make_shared<CrashException>(exceptionOf("A RenderFlex overflowed by 4 pixels", true));
    // An event is dropped when one exception is both a toolkit error and speaks of an overflow.
    // Either sign alone keeps it: "layout failed" lacks the text, "buffer overflowed" lacks the
    // toolkit flag.
    const std::vector<Case> cases = {
        {"toolkit overflow", exceptionOf("A RenderFlex overflowed by 4 pixels", true), true},
        {"wrapped toolkit overflow", wrappedOverflow, true},
        {"other toolkit error", exceptionOf("layout failed", true), false},
        {"own error mentioning overflow", exceptionOf("buffer overflowed", false), false},
        {"no exception", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrashEvent event;
        event.exception = c.exception;
        const std::optional<CrashEvent> kept = filterCrashEvent(event, logger);
        ASSERT_EQ(kept.has_value(), !c.dropped);
        if (kept) {
            const Json& lines = kept->contexts.at("logs").at("value");
            ASSERT_EQ(lines.size(), 50u);
            // The colour codes are gone and the line break is removed without a space in its
            // place, hence "11second".
            EXPECT_EQ(lines.front(),
                      "[WARN] [GFX] [" + formatLogTime(logger.entries()[11]->time, true) + "] line 11second");
            // The prefix takes 24 characters: 14 up to the bracket that opens the time, 8 for the
            // time, and 2 for the closing bracket and the space.
            EXPECT_EQ(lines.back().get<std::string>().substr(24), "line 60second");
        }
    }
}

TEST(CrashReporter, recordsSpansBreadcrumbsAndFilteredEvents)
{
    CrashReporterOptions options;
    options.release = "2.1.2-beta";
    // Returning nullopt discards the event; returning it unchanged lets it be sent.
    options.beforeSend = [](CrashEvent e) -> std::optional<CrashEvent> {
        if (e.exception && e.exception->value == "drop me") {
            return std::nullopt;
        }
        return e;
    };
    RecordingCrashReporter reporter(options);
    reporter.addBreadcrumb("MainWindowManager initialized", "lifecycle");
    putSettingsIntoCrashScope(reporter, AppSettings{});

    auto transaction = reporter.startTransaction("Initialization", "initialize_app_components");
    transaction->startChild("initialize_textures")->finish(SpanStatus::ok);
    auto settings = transaction->startChild("initialize_settings");
    settings->finish(SpanStatus::unknownError);
    settings->finish(SpanStatus::ok); // a second finish changes nothing
    EXPECT_TRUE(reporter.transactions().empty()) << "sent only when the transaction ends";
    transaction->setData("sources", {{"count", 0}});
    transaction->setData("sources", {{"count", 1}, {"sources", Json::array({"CAM 1"})}}); // a key's later value wins
    transaction->finish();
    transaction->setData("late", true); // a finished span takes no data

    ASSERT_EQ(reporter.transactions().size(), 1u);
    const auto& root = *reporter.transactions()[0].root;
    EXPECT_EQ(reporter.transactions()[0].name, "Initialization");
    EXPECT_EQ(root.operation, "initialize_app_components");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->status, SpanStatus::ok);
    EXPECT_EQ(root.children[1]->status, SpanStatus::unknownError);
    // The whole map is compared, so a "late" key taken after the finish, or a count still at 0,
    // would show up here.
    EXPECT_EQ(root.data, Json({{"sources", {{"count", 1}, {"sources", Json::array({"CAM 1"})}}}}));
    EXPECT_EQ(spanStatusText(SpanStatus::failedPrecondition), "failed_precondition");

    // The hook refuses this one by its text, so the single event found below must come from the
    // second capture.
    reporter.captureException(std::runtime_error("drop me"), std::nullopt);
    reporter.captureException(ArgumentError("Invalid value for ScopeTypes"), "caller trace",
                              jsonAttachmentHint("[1,2]", "colormap.json"));
    ASSERT_EQ(reporter.events().size(), 1u);
    const CrashEvent& sent = reporter.events()[0];
    EXPECT_EQ(sent.exception->type, "qrw::ArgumentError");
    EXPECT_NE(sent.exception->stackTrace, "caller trace") << "a program fault brings its own trace";
    EXPECT_FALSE(sent.exception->stackTrace.empty());
    EXPECT_EQ(sent.contexts.at("settings"), AppSettings{}.toJson());
    ASSERT_EQ(sent.breadcrumbs.size(), 1u);
    EXPECT_EQ(sent.breadcrumbs[0].category, "lifecycle");
    ASSERT_EQ(sent.attachments.size(), 1u);
    // The hint is given only the content and the file name; the media type, the attachment type
    // and the closing flag are filled in for it.
    EXPECT_EQ(sent.attachments[0],
              (CrashAttachment{"[1,2]", "colormap.json", "application/json", "event.attachment", false}));
}

TEST(LocalCrashReporter, writesJsonLinesOnlyWithAnEndpoint)
{
    test::TemporaryHome home;
    const std::string endpoint = "https://key@reports.example/42";
    // Both passes make the same calls. Separate folders keep the file of one pass out of the
    // other's check.
    for (const bool withEndpoint : {false, true}) {
        SCOPED_TRACE(withEndpoint ? "endpoint set" : "no endpoint");
        CrashReporterOptions options;
        options.endpoint = withEndpoint ? endpoint : "";
        options.environment = "production";
        const QString folder = home.path() + (withEndpoint ? "/with" : "/without");
        LocalCrashReporter reporter(options, folder);
        reporter.captureException(std::runtime_error("boom"), "trace");
        auto transaction = reporter.startTransaction("shutdown", "app_shutdown");
        transaction->setData("sources", {{"count", 0}});
        transaction->finish();

        QFile file(reporter.eventsFilePath());
        // Without an endpoint not even an empty file may appear. The rest of the loop reads the
        // file and so applies to the other pass only.
        if (!withEndpoint) {
            EXPECT_FALSE(file.exists());
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string text = file.readAll().toStdString();
        EXPECT_EQ(text.find(endpoint), std::string::npos) << "the endpoint is never stored";
        std::vector<Json> lines;
        std::size_t start = 0;
        // Takes only text that ends in a line break, so an unfinished last record would be left
        // out and the count of two below would fail. The exception and the transaction give one
        // line each, in the order they were made.
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(Json::parse(text.substr(start, end - start)));
        }
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["exception"]["value"], "boom");
        EXPECT_EQ(lines[0]["environment"], "production");
        EXPECT_EQ(lines[1]["kind"], "transaction");
        EXPECT_EQ(lines[1]["root"]["op"], "app_shutdown");
        EXPECT_EQ(lines[1]["root"]["data"], Json({{"sources", {{"count", 0}}}}));
    }
}

#if defined(_WIN32)
// On Windows a trace gives each frame as its module and the offset in it,
// numbered from 0 (a frame in no module, as its address): the first is
// this test's, inside this program's image.
TEST(CaptureStackTrace, givesEachFrameAsModuleAndOffset)
{
    const std::string trace = captureStackTrace();
    const QStringList lines = QString::fromStdString(trace).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << trace << "the test's caller too";
    // Group 1 is the frame number, group 3 the module name without its plus sign, and group 5 the
    // hexadecimal offset, or the plain address when there is no module.
    const QRegularExpression frame(QStringLiteral("^#([0-9]+) (([^+ ]+\\.(exe|dll))\\+)?0x([0-9a-f]+)$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = frame.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1).toInt(), i);
    }
    const QRegularExpressionMatch first = frame.match(lines[0]);
    EXPECT_EQ(first.captured(3), "quarvo_core_tests.exe") << trace;
    EXPECT_EQ(frame.match(lines[1]).captured(3), "quarvo_core_tests.exe") << trace;
    // A module handle is the address at which the image is loaded. The DOS header found there
    // gives in e_lfanew the distance to the NT headers, whose SizeOfImage is the upper bound for
    // an offset inside this program.
    const auto* image = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    EXPECT_LT(first.captured(5).toULongLong(nullptr, 16), headers->OptionalHeader.SizeOfImage);
}
#else
// A trace names the function of every frame it shows, numbered from 0; a
// frame known only by its address is left out.
TEST(CaptureStackTrace, showsOnlyNamedFrames)
{
    const std::string trace = captureStackTrace();
    ASSERT_FALSE(trace.empty());
    std::size_t start = 0;
    int number = 0;
    while (start < trace.size()) {
        const std::size_t end = trace.find('\n', start);
        // On a last line without a break, end is npos and the length is huge; substr then stops at
        // the end of the text.
        const std::string line = trace.substr(start, end - start);
        EXPECT_EQ(line.rfind("#" + std::to_string(number++) + " ", 0), 0u) << line;
        // A named frame reads like module(function+0x1f). Without a name, the bracket is followed
        // at once by a plus sign or by the closing bracket.
        const std::size_t open = line.find('(');
        ASSERT_NE(open, std::string::npos) << line;
        EXPECT_NE(line[open + 1], '+') << "a bare address: " << line;
        EXPECT_NE(line[open + 1], ')') << "a bare address: " << line;
        // Adding 1 to npos would wrap round to 0 and start the loop again from the first line, so
        // that case ends it explicitly.
        start = end == std::string::npos ? trace.size() : end + 1;
    }
}
#endif

TEST(CrashReporter, configurationOfThisBuild)
{
    // These are the options of the build itself, not ones made for the test, so a new version or
    // environment has to be entered here too.
    const CrashReporterOptions options = configureCrashReporter();
    EXPECT_EQ(options.release, "2.1.2-beta");
    EXPECT_EQ(options.environment, "production");
    EXPECT_EQ(options.tracesSampleRate, 1.0);
    EXPECT_EQ(options.profilesSampleRate, 1.0);
    EXPECT_TRUE(options.sendDefaultPii);
    EXPECT_TRUE(static_cast<bool>(options.beforeSend));
}

} // namespace
} // namespace qrw
