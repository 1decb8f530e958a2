/*
 * Runs StillCaptureState against a live NdiService and checks what a capture leaves behind: the
 * file, the log lines, the breadcrumbs, the transaction and the busy flag. The fixture joins the
 * two through callbacks that read its own members, so a test steers a capture by setting m_source
 * (through openBars) and m_selected before it calls capture(). The frame then passes from the
 * service through the state into a file below Quarvo/stills, where the tests look for it.
 */
#include "still_road_fixture.h"

#include "app_events.h"
#include "capture_sources.h"
#include "ndi_service.h"
#include "still_capture_state.h"
#include "still_file.h"
#include "app/capture/throwing_capture.h"
#include "support/generated_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace qrw::test {
namespace {

using ::testing::HasSubstr;

// The callbacks given to m_state hold this and look up m_service, m_source and m_selected when
// they are called, not when they are built. That is why m_state can be initialised while m_service
// is still null. It is declared after those members and so is destroyed before them.
class StillCaptureTest : public StillRoadTest {
protected:
    void SetUp() override
    {
        m_service = std::make_unique<NdiService>(NdiLibrary::instance());
        // Nothing draws here, so the slot update gives each buffer back at once; the fixture has
        // no other place that would release it.
        m_service->setSlotUpdate(
            [](int, std::uint8_t* buffer, std::int32_t, std::int32_t) { releaseNativeBuffer(buffer); });
        // Records the flag's value at each notice, so that a test can check the order of the
        // changes and not just the final state.
        m_busyWatch = m_state.listen([this] { m_busyChanges.push_back(m_state.busy()); });
    }

    void TearDown() override
    {
        m_state.unlisten(m_busyWatch);
        bool done = false;
        // Disposal reports its end through a callback that writes to a local variable, so the wait
        // has to come before this function returns.
        m_service->dispose([&done] { done = true; });
        ASSERT_TRUE(waitFor([&done] { return done; }));
    }

    void openBars()
    {
        const std::optional<std::size_t> index = discoverSource(*m_service, "Bars 1080p59.94");
        ASSERT_TRUE(index);
        m_source = m_service->sourceAt(*index);
        // The callback runs for every frame until the worker stops: it counts into the fixture.
        m_service->startVideoWorker(
            *m_source, [this](const LiveFrame&) { ++m_frames; }, VideoRenderState{});
        // A still needs a running source; the first counted frame shows that the worker delivers.
        ASSERT_TRUE(waitFor([this] { return m_frames > 0; }));
    }

    StillCaptureServices services()
    {
        StillCaptureServices services;
        services.currentSource = [this]() -> std::optional<CaptureSource> {
            if (!m_source) {
                return std::nullopt;
            }
            return CaptureSource{*m_source};
        };
        services.stoppedSource = [this]() -> std::optional<std::string> {
            const std::optional<NdiSource>& stopped = m_service->stoppedSource();
            return stopped ? std::optional(stopped->name()) : std::nullopt;
        };
        // The source argument goes unused, as the fixture opens no more than one source.
        services.grab = [this](const CaptureSource&, StillCaptureServices::FrameDone done) {
            m_service->getSingleFrame(std::move(done));
        };
        services.selectedFolder = [this] { return m_selected; };
        services.documentsFolder = [this] { return documents(); };
        return services;
    }

    // Waits for the end of the capture whatever its outcome: the callback is expected without a
    // source and after a failed write too.
    void capture()
    {
        bool done = false;
        m_state.captureStill([&done] { done = true; });
        ASSERT_TRUE(waitFor([&done] { return done; }));
    }

    // An empty folder name lists the stills folder itself. Subfolders and hidden files are left
    // out, and a folder that does not exist gives an empty list.
    QStringList stillsIn(const QString& folder) const
    {
        return QDir(documents() + "/Quarvo/stills/" + folder).entryList(QDir::Files, QDir::Name);
    }

    std::vector<std::string> savedLines() const
    {
        std::vector<std::string> lines;
        for (const LogEntry& entry : m_log.entries()) {
            // With position 0, rfind can match at the start alone, which makes this a prefix test.
            if (entry.message.rfind("Saved frame at ", 0) == 0) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }

    std::unique_ptr<NdiService> m_service;
    std::optional<NdiSource> m_source;
    int m_frames = 0;
    std::optional<QString> m_selected;
    StillCaptureState m_state{services()};
    HandlerId m_busyWatch = 0;
    std::vector<bool> m_busyChanges;
};

// With no source open and none stopped, a capture ends silently and the busy flag does not even
// flicker. The counts are compared with those from before, since the set-up may have logged
// something itself.
TEST_F(StillCaptureTest, WithoutSourceNothingHappens)
{
    const std::size_t crumbs = reporter().breadcrumbs().size();
    const std::size_t lines = m_log.entries().size();
    capture();
    EXPECT_TRUE(m_busyChanges.empty());
    EXPECT_EQ(m_log.entries().size(), lines);
    EXPECT_EQ(reporter().breadcrumbs().size(), crumbs);
}

// Capture ends without being asked (the runtime let a failed allocation
// out): the source counts as stopped, and a still asked for says so.
TEST_F(StillCaptureTest, AfterTheSourceStoppedByItselfACaptureSaysSo)
{
    // The throwing capture is installed before openBars starts the worker, with the flag still
    // false, so frames arrive first and the failure comes when the test asks for it.
    auto failing = std::make_shared<std::atomic<bool>>(false);
    m_service->setCaptureApi(throwingCapture(failing));
    // As the source opener does: the stopped source is no longer the current one.
    m_service->setVideoStopListener([this](const NdiSource&) { m_source.reset(); });
    openBars();
    const std::string name = m_service->sourceAt(*discoverSource(*m_service, "Bars 1080p59.94")).name();
    failing->store(true);
    // Once the listener has run, currentSource gives nothing while stoppedSource gives the name;
    // together they lead to the error line instead of the silent end in the test above.
    ASSERT_TRUE(waitFor([this] { return !m_source; }));
    capture();
    const std::string said = "Cannot capture a still: the source " + name + " stopped";
    EXPECT_TRUE(std::any_of(m_log.entries().begin(), m_log.entries().end(), [&said](const LogEntry& entry) {
        return entry.level == LogLevel::error && entry.message.rfind(said, 0) == 0;
    }));
    EXPECT_TRUE(stillsIn("").isEmpty());
}

TEST_F(StillCaptureTest, SavesIntoTheSelectedFolderOrTheDateFolder)
{
    openBars();
    const QString today =
        formatDateStamp(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    struct Case {
        QString selected;
        QString folder;
    };
    // A folder with an ordinary name is used as selected. One named like a date stamp is not: with
    // 20250101 selected, the still goes into today's folder, and 20250101 is not even created.
    const Case cases[] = {{"Set A", "Set A"}, {"20250101", today}};
    for (const Case& c : cases) {
        m_selected = documents() + "/Quarvo/stills/" + c.selected;
        // Cleared for each case, so that the check below sees one capture's true and false alone.
        m_busyChanges.clear();
        capture();
        const QStringList files = stillsIn(c.folder);
        ASSERT_EQ(files.size(), 1) << c.folder.toStdString();
        // Qt's expressions: GoogleTest's own on Windows know no classes or counts.
        EXPECT_TRUE(QRegularExpression("^[0-9]{8}_[0-9]{6}\\.qrstill\\.gz$").match(files.front()).hasMatch())
            << files.front().toStdString();
        const QString path = documents() + "/Quarvo/stills/" + c.folder + "/" + files.front();
        EXPECT_EQ(savedLines().back(),
                  "Saved frame at " + path.toStdString() + " (1920x1080 qrw_rocl_pixfmt_e.qrw_rocl_pixfmt_uyvy_422)");
        const StillDecodeResult read = decodeReferenceFrameFile(path);
        ASSERT_TRUE(read.frame);
        EXPECT_EQ(read.frame->width, 1920);
        EXPECT_FALSE(read.frame->thumbnail);
        EXPECT_EQ(m_busyChanges, (std::vector<bool>{true, false}));
    }
    EXPECT_FALSE(QFileInfo::exists(documents() + "/Quarvo/stills/20250101"));

    // The last two breadcrumbs belong to the second case's capture. Their data is compared as
    // dumped text, so the order of the keys counts as well.
    const std::vector<Breadcrumb> crumbs = reporter().breadcrumbs();
    ASSERT_GE(crumbs.size(), 2u);
    const Breadcrumb& capturing = crumbs[crumbs.size() - 2];
    const Breadcrumb& captured = crumbs.back();
    EXPECT_EQ(capturing.message, "Capturing frame");
    EXPECT_EQ(capturing.category, "capture");
    EXPECT_EQ(capturing.data.dump(), R"({"source":")" + m_source->name() + R"(","type":"NDI"})");
    EXPECT_EQ(captured.message, "Captured frame");
    EXPECT_EQ(captured.data.dump(), R"({"source":")" + m_source->name()
                                        + R"(","type":"NDI","height":1080,"width":1920,)"
                                          R"("format":"qrw_rocl_pixfmt_e.qrw_rocl_pixfmt_uyvy_422"})");
}

TEST_F(StillCaptureTest, TwoCapturesInARowKeepTwoFiles)
{
    openBars();
    m_selected = documents() + "/Quarvo/stills/Set A";
    // Mostly within one second; the second then takes the next free name.
    capture();
    capture();
    EXPECT_EQ(stillsIn("Set A").size(), 2);
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_NE(saved[0], saved[1]);
    EXPECT_FALSE(m_state.busy());
}

TEST_F(StillCaptureTest, FailedWriteIsLoggedAndNoticedAndClearsTheFlag)
{
    openBars();
    // Opening a file does not create its parent folders, so they have to exist before the blocker
    // can take the place of the folder Set A.
    QDir().mkpath(documents() + "/Quarvo/stills");
    QFile blocker(documents() + "/Quarvo/stills/Set A");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_selected = documents() + "/Quarvo/stills/Set A";
    std::vector<std::string> notices;
    const HandlerId notice = AppEvents::instance().errorNotice.subscribe(
        [&notices](const ErrorNoticeArgs& args) { notices.push_back(args.message); });
    const std::size_t transactions = reporter().transactions().size();

    capture();
    // The handler writes into a local vector, so it must be gone before the test returns.
    AppEvents::instance().errorNotice.unsubscribe(notice);

    EXPECT_TRUE(savedLines().empty());
    ASSERT_EQ(notices.size(), 1u);
    // The system's own reason is expected in the notice, after the path that could not be used as
    // a folder.
    EXPECT_THAT(notices.front(), HasSubstr("/Quarvo/stills/Set A: Not a directory"));
    EXPECT_THAT(notices.front(), ::testing::StartsWith("Failed to save frame (1920x1080 "));
    EXPECT_FALSE(m_state.busy());
    ASSERT_EQ(reporter().transactions().size(), transactions + 1);
    EXPECT_EQ(reporter().transactions().back().name, "Save Reference Frame");
    EXPECT_EQ(reporter().transactions().back().root->status, SpanStatus::internalError);
    EXPECT_NE(reporter().breadcrumbs().back().message, "Captured frame");
}

} // namespace
} // namespace qrw::test
