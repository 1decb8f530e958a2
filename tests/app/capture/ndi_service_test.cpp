/*
 * Drives NdiService and the NdiLibrary wrapper under it through start, work and teardown, and
 * compares what callers can see: handles, log lines, errors and the order of callbacks. A service
 * built from the library alone starts in its constructor and is disposed within the call, while
 * one built with startLater reports through callbacks that need the test to pump events.
 * Environment variables make the runtime refuse or block, and they have to be set before the step
 * they affect. All tests share one library and one logger, so each LogRecorder is placed to catch
 * just the calls under test. The last test looks at symbol lookup alone, without a service.
 */
#include "log_recorder.h"
#include "ndi_enums.h"
#include "ndi_service.h"
#include "packed_video_frame.h"
#include "pixel_format.h"
#include "recording_crash_reporter.h"
#include "support/environment.h"
#include "support/pump_events.h"
#include "support/test_application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace qrw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class NdiServiceTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Nothing here takes the reporter down again, so
    // it stays installed for whatever runs later in the process.
    static void SetUpTestSuite() { installCrashReporter(std::make_unique<RecordingCrashReporter>()); }

    // Runs even when an ASSERT has left the test body early, so a variable set there can't make
    // the next test's runtime refuse or block.
    void TearDown() override
    {
        test::unsetEnvironment("QRW_NDI_TEST_CPU_UNSUPPORTED");
        test::unsetEnvironment("QRW_NDI_TEST_REFUSE_INITIALIZE");
        test::unsetEnvironment("QRW_NDI_TEST_BLOCK_RECV_CREATE");
        test::unsetEnvironment("QRW_NDI_TEST_BLOCK_RECV_DESTROY");
    }

    static NdiLibrary& library() { return NdiLibrary::instance(); }

    // For a service that was started in its constructor: the check follows the call directly and
    // no events are pumped, so the callback has to come before dispose returns. Use disposeAndWait
    // for one built with startLater.
    static void disposeNow(NdiService& service)
    {
        bool done = false;
        service.dispose([&done] { done = true; });
        ASSERT_TRUE(done);
    }

    // A service started later ends its runtime on a thread of its own.
    static void disposeAndWait(NdiService& service)
    {
        bool done = false;
        service.dispose([&done] { done = true; });
        // The pump runs the event loop that delivers the callback, and it keeps `done` alive until
        // then. The 60 seconds are a ceiling, not a delay.
        ASSERT_TRUE(test::pumpEvents([&done] { return done; }, std::chrono::seconds(60)));
    }

    // Waits for the discovery to announce every source of `names`, then hands
    // the finder's array to the service.
    static void discover(NdiService& service, const std::vector<std::string>& names)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            // The result is not looked at: whether the wait ends by a change or after 500 ms, the
            // current list is read and checked next. With the 5 second deadline that gives about
            // ten rounds when nothing changes.
            library().findWaitForSources(service.finder(), 500);
            std::uint32_t count = 0;
            const NDIlib_source_t* array = library().findGetCurrentSources(service.finder(), &count);
            // Every round hands its array over before the names are checked, so on return the
            // service holds the very list in which they were found, and indexOf can be used on it.
            service.replaceSources(array, count);
            std::size_t found = 0;
            for (const std::string& name : names) {
                for (const NdiSource& source : service.sources()) {
                    found += source.name().find(name) != std::string::npos ? 1 : 0;
                }
            }
            if (found >= names.size()) {
                return;
            }
        }
        // FAIL returns from this helper only, and the calling test runs on. A caller therefore has
        // to check the result of indexOf before it dereferences it.
        FAIL() << "the sources were not announced in time";
    }

    // Matches a part of the name, because an announced name also carries its machine, as in "HOST
    // (Bars)". The first match wins, and no match gives an empty optional.
    static std::optional<std::size_t> indexOf(const NdiService& service, const std::string& name)
    {
        for (std::size_t i = 0; i < service.sources().size(); ++i) {
            if (service.sources()[i].name().find(name) != std::string::npos) {
                return i;
            }
        }
        return std::nullopt;
    }
};

TEST_F(NdiServiceTest, InitialisesAndDisposesInOrder)
{
    // Has to stand before the service, whose constructor already logs the first five of the nine
    // lines expected below.
    test::LogRecorder log;
    {
        NdiService service(library());
        ASSERT_NE(service.finder(), nullptr);
        ASSERT_NE(service.receiver(), nullptr);
        disposeNow(service);
        EXPECT_TRUE(service.disposed());
        EXPECT_EQ(service.finder(), nullptr);
        EXPECT_EQ(service.receiver(), nullptr);
    }
    const auto lines = log.messages(LogServices::ndi);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "CPU is supported: Yes");
    // The version line is wrapped in a terminal colour and its reset. The text between depends on
    // the runtime, so the test asks only that there is some: the two escape sequences take 7 and 4
    // characters, and the line must be longer than 11.
    EXPECT_THAT(lines[1], ::testing::StartsWith("\x1b[34;1m"));
    EXPECT_THAT(lines[1], ::testing::EndsWith("\x1b[0m"));
    EXPECT_GT(lines[1].size(), std::strlen("\x1b[34;1m\x1b[0m"));
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
                ElementsAre("Library initialized", "Finder Instance Created", "Receiver Instance Created",
                            "Destroyed Finder Instance.", "Released Finder Settings.", "Destroyed Receiver Instance.",
                            "Library successfully disposed."));
    EXPECT_EQ(log.levelOf("Library initialized"), LogLevel::success);
    EXPECT_EQ(log.levelOf("Receiver Instance Created"), LogLevel::info);
    EXPECT_EQ(log.levelOf("Library successfully disposed."), LogLevel::success);
}

// Closing the window during a source switch: the switch's calls come after
// the service went, and they are no errors.
TEST_F(NdiServiceTest, CallsAfterTheDisposeAtShutdownLogNoError)
{
    NdiService service(library());
    disposeNow(service);
    // Created after the dispose, so the teardown's own lines stay out of the check and only the
    // late calls are judged.
    test::LogRecorder log;
    const NDIlib_source_t entry{"HOST (Bars)", "127.0.0.1:5961"};
    const NdiSource source = NdiSource::fromNative(&entry);
    service.startVideoWorker(source, {}, VideoRenderState{});
    service.startMetadataWorker(source, {});
    // The outer optional tells whether the callback ran, the inner one whether it brought a frame.
    // A disposed service must still answer, at once and with no frame, or a caller waiting for the
    // still would wait forever.
    std::optional<std::optional<ReferenceFrame>> still;
    service.getSingleFrame([&still](std::optional<ReferenceFrame> frame) { still = std::move(frame); });
    ASSERT_TRUE(still);
    EXPECT_FALSE(*still);
    EXPECT_FALSE(service.isVideoWorkerRunning());
    EXPECT_FALSE(service.isMetadataWorkerRunning());
    for (const LogEntry& entry : log.entries()) {
        // Relies on LogLevel being ordered by severity, with info and success below warning.
        EXPECT_LT(entry.level, LogLevel::warning) << entry.message;
    }
    EXPECT_EQ(log.levelOf("NDI Service is already disposed! [getFrames]"), LogLevel::info);
}

// The offsets are those of a 64-bit layout. In the finder's block a single byte at 0 is padded so
// that the pointers lie at 8 and 16. In the receiver's block two pointers are followed by 32-bit
// values at 16 and 20 and a byte at 24, which is padded up to the name pointer at 32.
TEST_F(NdiServiceTest, FillsTheSettingsBlocksAtTheRuntimesOffsets)
{
    NdiService service(library());
    const auto* find = reinterpret_cast<const std::uint8_t*>(service.findSettings());
    const auto* recv = reinterpret_cast<const std::uint8_t*>(service.receiverSettings());
    // The last argument only chooses the type to read; its value is overwritten. Copying the bytes
    // avoids reading them through a pointer of another type.
    const auto at = [](const std::uint8_t* base, std::size_t offset, auto value) {
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(at(find, 0, std::uint8_t{}), 1);
    EXPECT_EQ(at(find, 8, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(at(find, 16, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(at(recv, 0, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(at(recv, 8, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(at(recv, 16, std::int32_t{}), 1);
    EXPECT_EQ(at(recv, 20, std::int32_t{}), 100);
    EXPECT_EQ(at(recv, 24, std::uint8_t{}), 0);
    EXPECT_STREQ(at(recv, 32, static_cast<const char*>(nullptr)), "Quarvo NDI Receiver");
    disposeNow(service);
}

TEST_F(NdiServiceTest, RefusesARuntimeThatWillNotStart)
{
    // The two refusals come at different steps: the first stops at the processor check, the second
    // passes it and stops at the initialization. Neither gets as far as logging a version, so the
    // processor line is the only one expected in both.
    const struct {
        const char* variable;
        const char* error;
        const char* cpuLine;
    } cases[] = {
        {"QRW_NDI_TEST_CPU_UNSUPPORTED", "CPU not supported", "CPU is supported: No"},
        {"QRW_NDI_TEST_REFUSE_INITIALIZE", "Could not initialize NDI", "CPU is supported: Yes"},
    };
    for (const auto& c : cases) {
        test::setEnvironment(c.variable, "1");
        test::LogRecorder log;
        try {
            NdiService service(library());
            ADD_FAILURE() << "constructed despite " << c.variable;
        } catch (const NdiInitializationError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_THAT(log.messages(LogServices::ndi), ElementsAre(c.cpuLine)) << "no finder or receiver";
        // Cleared inside the loop, not just in TearDown: left set, the processor refusal would
        // also stop the next case and the usable service at the end.
        test::unsetEnvironment(c.variable);
    }
    // The runtime is usable again afterwards.
    NdiService service(library());
    disposeNow(service);
}

// Makes the stand-in's receiver creation (or destruction) wait until the
// gate file exists. Should the call hold the UI thread that would open it, a
// thread of its own opens it at last, so that the test fails on the order
// of its events instead of hanging.
class ReceiverGate {
public:
    // The path is built from m_folder, which works because m_folder is declared before m_path and
    // so is constructed first. The file does not exist yet; its path is what the variable carries.
    explicit ReceiverGate(const char* variable = "QRW_NDI_TEST_BLOCK_RECV_CREATE")
        : m_variable(variable), m_path(m_folder.filePath(QStringLiteral("gate")))
    {
        test::setEnvironment(m_variable, QFile::encodeName(m_path).constData());
        m_lastResort = std::thread([this] {
            std::unique_lock lock(m_mutex);
            // wait_for returns false only when the time ran out and the gate had not ended. The
            // 120 seconds are shorter than the 180 that the gate's tests pump for, so a blocked
            // run gets going again and fails on its event order before the pump gives up.
            if (!m_cv.wait_for(lock, std::chrono::seconds(120), [this] { return m_ended; })) {
                lock.unlock();
                open();
            }
        });
    }
    // Wakes the last-resort thread, which then leaves without opening the gate. The join has to
    // come before the members go, since the thread uses the mutex and the condition variable, and
    // destroying a joinable std::thread ends the program.
    ~ReceiverGate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_cv.notify_all();
        m_lastResort.join();
        test::unsetEnvironment(m_variable);
    }
    void open()
    {
        // Opening for writing creates the empty file, and its existence is the whole signal. Each
        // call uses a QFile of its own and only reads m_path, so the test and the last-resort
        // thread can both call this, and a second call changes nothing.
        QFile file(m_path);
        (void)file.open(QIODevice::WriteOnly);
    }

private:
    // Only the pointer is kept, so the name must outlive the gate, as the string literals passed
    // here do.
    const char* m_variable;
    QTemporaryDir m_folder;
    QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_ended = false;
    std::thread m_lastResort;
};

// A runtime whose receiver creation blocks holds only the start's thread:
// the UI thread hears which call the start waits for and goes on running
// its own work, and the start ends once the runtime answers.
TEST_F(NdiServiceTest, StartsOffTheUiThreadWhileTheRuntimeBlocks)
{
    (void)test::testApplication<QCoreApplication>();
    ReceiverGate gate;
    test::LogRecorder log;
    std::vector<std::string> events;
    // Empty until the start has ended. After that the inner optional holds the error text, or
    // nothing when the start succeeded.
    std::optional<std::optional<std::string>> result;
    NdiService service(library(), NdiService::startLater);
    EXPECT_FALSE(service.started());
    service.start(
        [&](const std::string& what) {
            events.push_back(what);
            if (what == "creating the receiver") {
                // A zero timer fires from the event loop, not from within this callback. The gate
                // thus opens only if the UI thread gets back to its loop while the receiver's
                // creation is still blocked.
                QTimer::singleShot(0, [&] {
                    events.push_back("UI thread answered");
                    gate.open();
                });
            }
        },
        [&](const std::optional<std::string>& error) {
            events.push_back("started");
            result = error;
        });
    events.push_back("start returned");
    ASSERT_TRUE(test::pumpEvents([&] { return result.has_value(); }, std::chrono::seconds(180)));
    // "start returned" comes first although the steps begin at once, because progress reaches the
    // UI thread through the event loop. That is also why `events` needs no lock.
    EXPECT_THAT(events, ElementsAre("start returned", "loading the runtime", "checking the processor",
                                    "initializing the runtime", "reading the runtime's version", "creating the finder",
                                    "creating the receiver", "UI thread answered", "started"));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_TRUE(service.started());
    EXPECT_NE(service.receiver(), nullptr);
    const auto lines = log.messages(LogServices::ndi);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "CPU is supported: Yes");
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
                ElementsAre("Library initialized", "Finder Instance Created", "Receiver Instance Created"));
    disposeAndWait(service);
}

// A start that fails says why and leaves a service that refuses work and
// can still be disposed; a dispose during a start waits for its end.
TEST_F(NdiServiceTest, AStartThatFailsOrIsDisposedMeanwhileLeavesNothingRunning)
{
    (void)test::testApplication<QCoreApplication>();
    {
        test::setEnvironment("QRW_NDI_TEST_REFUSE_INITIALIZE", "1");
        NdiService service(library(), NdiService::startLater);
        std::optional<std::optional<std::string>> result;
        service.start({}, [&](const std::optional<std::string>& error) { result = error; });
        ASSERT_TRUE(test::pumpEvents([&] { return result.has_value(); }, std::chrono::seconds(60)));
        EXPECT_EQ(*result, std::optional<std::string>("Could not initialize NDI"));
        EXPECT_FALSE(service.started());
        // Begins after the failed start, so it holds only what the refused call logs.
        test::LogRecorder log;
        const NDIlib_source_t entry{"HOST (Bars)", "127.0.0.1:5961"};
        service.startVideoWorker(NdiSource::fromNative(&entry), {}, VideoRenderState{});
        EXPECT_FALSE(service.isVideoWorkerRunning());
        EXPECT_EQ(log.levelOf("NDI Service has not started! [getFrames]"), LogLevel::info);
        disposeAndWait(service);
        // The second half needs a runtime that initializes; with the variable still set, its start
        // would never reach the receiver and the gate would play no part.
        test::unsetEnvironment("QRW_NDI_TEST_REFUSE_INITIALIZE");
    }
    ReceiverGate gate;
    NdiService service(library(), NdiService::startLater);
    std::vector<std::string> events;
    service.start(
        [&](const std::string& what) {
            if (what == "creating the receiver") {
                // The dispose is asked from the event loop while the start is held at the gate,
                // and the gate opens only afterwards. In the other order the start could end
                // first, and the test would no longer cover a dispose during a start.
                QTimer::singleShot(0, [&] {
                    service.dispose([&] { events.push_back("disposed"); });
                    events.push_back("dispose asked");
                    gate.open();
                });
            }
        },
        [&](const std::optional<std::string>&) { events.push_back("start ended"); });
    ASSERT_TRUE(test::pumpEvents([&] { return events.size() == 3; }, std::chrono::seconds(180)));
    EXPECT_THAT(events, ElementsAre("dispose asked", "start ended", "disposed"));
    EXPECT_TRUE(service.disposed());
    EXPECT_EQ(service.receiver(), nullptr);
    EXPECT_EQ(service.finder(), nullptr);
}

// The library is opened by the start's thread, and a runtime whose receiver
// destruction blocks holds only the teardown's thread: the UI thread goes on
// answering, and the dispose ends once the runtime does, with the teardown's
// lines in order.
TEST_F(NdiServiceTest, LoadsAndEndsTheRuntimeOffTheUiThreadWhileItBlocks)
{
    (void)test::testApplication<QCoreApplication>();
    const std::thread::id uiThread = std::this_thread::get_id();
    std::optional<std::thread::id> loadedOn;
    NdiService service(
        [&]() -> NdiLibrary& {
            // Written on the start's thread and read by the test only after the start's result has
            // arrived, so the two accesses do not overlap.
            loadedOn = std::this_thread::get_id();
            return library();
        },
        NdiService::startLater);
    std::optional<std::optional<std::string>> result;
    service.start({}, [&](const std::optional<std::string>& error) { result = error; });
    ASSERT_TRUE(test::pumpEvents([&] { return result.has_value(); }, std::chrono::seconds(60)));
    ASSERT_EQ(*result, std::nullopt);
    ASSERT_TRUE(loadedOn.has_value());
    EXPECT_NE(*loadedOn, uiThread);

    // Set once the start is over, so that only the destruction of the receiver is held.
    ReceiverGate gate("QRW_NDI_TEST_BLOCK_RECV_DESTROY");
    test::LogRecorder log;
    std::vector<std::string> events;
    // Queued before the dispose but run only by the pump. If dispose held the UI thread until the
    // teardown ended, "disposed" would not come after "UI thread answered", and the order below
    // would fail.
    QTimer::singleShot(0, [&] {
        events.push_back("UI thread answered");
        gate.open();
    });
    service.dispose([&] { events.push_back("disposed"); });
    events.push_back("dispose returned");
    ASSERT_TRUE(test::pumpEvents([&] { return events.size() == 3; }, std::chrono::seconds(180)));
    EXPECT_THAT(events, ElementsAre("dispose returned", "UI thread answered", "disposed"));
    EXPECT_EQ(service.receiver(), nullptr);
    EXPECT_EQ(service.finder(), nullptr);
    EXPECT_THAT(log.messages(LogServices::ndi),
                ::testing::IsSupersetOf({"Destroyed Finder Instance.", "Released Finder Settings.",
                                         "Destroyed Receiver Instance.", "Library successfully disposed."}));
    // A second dispose only answers.
    bool again = false;
    // Expected to call back before it returns: there is no teardown left to wait for, and no
    // events are pumped here.
    service.dispose([&] { again = true; });
    EXPECT_TRUE(again);
}

// A worker replaced while it waits in its capture leaves it only after its
// successor has connected the shared receiver: its disconnect must leave the
// successor's connection alone.
TEST_F(NdiServiceTest, AReplacedVideoWorkerEndingLateLeavesItsSuccessorConnected)
{
    (void)test::testApplication<QCoreApplication>();
    NdiService service(library());
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::thread::id, std::string> names;
        std::vector<std::string> events;
        bool firstWaiting = false;
        bool releaseFirst = false;
    };
    // The callbacks hold the state by shared pointer, so it lives as long as any worker can still
    // call them, even if an ASSERT leaves the test early.
    auto shared = std::make_shared<Shared>();
    // Names the calling thread, and expects the caller to hold the mutex. A thread that has never
    // connected to a source is "?".
    const auto nameOf = [](Shared& s) {
        const auto it = s.names.find(std::this_thread::get_id());
        return it != s.names.end() ? it->second : std::string("?");
    };
    CaptureApi api = CaptureApi::live(library());
    api.connect = [shared, nameOf](NDIlib_recv_instance_t, const NDIlib_source_t* source) {
        const std::lock_guard lock(shared->mutex);
        if (source != nullptr) {
            // Names go by the order of connecting. emplace leaves an existing entry alone, so a
            // worker that connects again keeps its name.
            shared->names.emplace(std::this_thread::get_id(), shared->names.empty() ? "first" : "second");
        }
        // A null source is how the receiver is disconnected. The call is only recorded and not
        // passed on, so the real receiver stays unconnected throughout.
        shared->events.push_back(nameOf(*shared) + (source != nullptr ? " connects" : " disconnects"));
        shared->changed.notify_all();
    };
    // `real` takes the live function before the assignment replaces it; reading api.captureVideo
    // later would call this lambda again.
    api.captureVideo = [shared, nameOf, real = api.captureVideo](
                           NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t* frame, std::uint32_t timeout) {
        {
            // The block ends the lock before the real capture below, which may wait for its whole
            // timeout and would otherwise keep the other worker from connecting.
            std::unique_lock lock(shared->mutex);
            if (nameOf(*shared) == "first") {
                shared->firstWaiting = true;
                shared->changed.notify_all();
                // The last resort only keeps a broken run from hanging.
                shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return shared->releaseFirst; });
                return std::uint32_t{NDIlib_frame_type_none};
            }
        }
        return real(receiver, frame, timeout);
    };
    service.setCaptureApi(api);
    service.setStopBounds({std::chrono::milliseconds(10), 3, std::chrono::seconds(60)});
    const NDIlib_source_t entry{"HOST (Bars)", "127.0.0.1:5961"};
    const NdiSource source = NdiSource::fromNative(&entry);

    service.startVideoWorker(source, {}, VideoRenderState{});
    {
        std::unique_lock lock(shared->mutex);
        // The successor may start only once the first worker has connected and sits in its
        // capture, or the late ending under test would not happen.
        ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return shared->firstWaiting; }));
    }
    service.startVideoWorker(source, {}, VideoRenderState{});
    {
        std::unique_lock lock(shared->mutex);
        // Two events mean that the successor has connected. Only now is the first worker let go,
        // so a disconnect by it would hit the successor's connection and show up as an extra
        // "first disconnects" in the list.
        ASSERT_TRUE(
            shared->changed.wait_for(lock, std::chrono::seconds(60), [&] { return shared->events.size() >= 2; }));
        shared->releaseFirst = true;
        shared->changed.notify_all();
    }
    bool disposed = false;
    service.dispose([&] { disposed = true; });
    ASSERT_TRUE(test::pumpEvents([&] { return disposed; }, std::chrono::seconds(120)));
    const std::lock_guard lock(shared->mutex);
    EXPECT_THAT(shared->events, ElementsAre("first connects", "second connects", "second disconnects"));
}

TEST_F(NdiServiceTest, RefusesNullHandles)
{
    NDIlib_video_frame_v2_t frame{};
    std::uint32_t count = 0;
    EXPECT_THROW(library().findDestroy(nullptr), ArgumentError);
    EXPECT_THROW(library().findWaitForSources(nullptr, 0), ArgumentError);
    EXPECT_THROW(library().findGetCurrentSources(nullptr, &count), ArgumentError);
    EXPECT_THROW(library().recvDestroy(nullptr), ArgumentError);
    // The null source is allowed, as it means a disconnect, so the error comes from the null
    // receiver alone.
    EXPECT_THROW(library().recvConnect(nullptr, nullptr), ArgumentError);
    EXPECT_THROW(library().recvCaptureV3(nullptr, &frame, nullptr, 0), ArgumentError);
    EXPECT_THROW(library().recvFreeVideoV2(nullptr, &frame), ArgumentError);
    EXPECT_THROW(library().recvFreeMetadata(nullptr, nullptr), ArgumentError);
}

TEST_F(NdiServiceTest, SourceAtReadsTheListPosition)
{
    // The entries below point into these strings and the service keeps the pointer to the array
    // itself, so all three are declared before the service and outlive it.
    const std::string names[] = {"First", "Second", "Third"};
    const std::string urls[] = {"10.0.0.1:5961", "10.0.0.2:5961", "10.0.0.3:5961"};
    const NDIlib_source_t array[] = {
        {names[0].c_str(), urls[0].c_str()}, {names[1].c_str(), urls[1].c_str()}, {nullptr, urls[2].c_str()}};
    NdiService service(library());
    service.replaceSources(array, 3);
    EXPECT_EQ(service.sourceArray(), array);
    const NdiSource third = service.sourceAt(2);
    // An entry is two 8-byte pointers, 16 bytes, so the one at position 2 starts 32 bytes into the
    // array. Its null name reads as "Unknown" while its address is still taken over.
    EXPECT_EQ(third.entry(), reinterpret_cast<std::uintptr_t>(array) + 32);
    EXPECT_EQ(third.name(), "Unknown");
    EXPECT_EQ(third.url(), "10.0.0.3:5961");
    EXPECT_EQ(service.sourceAt(0).name(), "First");
    // Three sources have the positions 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(service.sourceAt(3), ArgumentError);
    disposeNow(service);
    EXPECT_TRUE(service.sources().empty());
    EXPECT_EQ(service.sourceArray(), nullptr);
}

// The generated sources can be discovered and opened through the service,
// and every frame they send fits what the road expects of it.
TEST_F(NdiServiceTest, CapturesTheDiscoveredSources)
{
    NdiService service(library());
    discover(service, {"Bars 1080p59.94", "Alpha 720p50", "Bars 576p50"});

    const struct {
        const char* name;
        NDIlib_FourCC_video_type_e fourcc;
        int width;
        int height;
    } cases[] = {
        {"Bars 1080p59.94", NDIlib_FourCC_video_type_UYVY, 1920, 1080},
        {"Alpha 720p50", NDIlib_FourCC_video_type_BGRA, 1280, 720},
        {"Bars 576p50", NDIlib_FourCC_video_type_UYVY, 720, 576},
    };
    for (const auto& c : cases) {
        const auto index = indexOf(service, c.name);
        std::string listed;
        for (const NdiSource& s : service.sources()) {
            listed += s.name() + "; ";
        }
        ASSERT_TRUE(index) << c.name << " not in " << listed;
        const NdiSource source = service.sourceAt(*index);
        // A newer list replaces the finder's array; the source opens from its copies.
        std::uint32_t count = 0;
        const NDIlib_source_t* newer = library().findGetCurrentSources(service.finder(), &count);
        service.replaceSources(newer, count);
        library().recvConnect(service.receiver(), source.connectEntry());

        NDIlib_video_frame_v2_t frame{};
        bool gotVideo = false;
        // A capture can also return without video, on a timeout or with another kind of frame, and
        // each such return uses up a round. Twenty rounds of 200 ms allow about 4 seconds per
        // source.
        for (int round = 0; round < 20 && !gotVideo; ++round) {
            const auto type = frameTypeFromValue(library().recvCaptureV3(service.receiver(), &frame, nullptr, 200));
            gotVideo = type == NDIlib_frame_type_video;
        }
        ASSERT_TRUE(gotVideo) << c.name;
        EXPECT_EQ(fourccFromValue(static_cast<std::uint32_t>(frame.FourCC)), c.fourcc) << c.name;
        EXPECT_EQ(frame.xres, c.width);
        EXPECT_EQ(frame.yres, c.height);
        const auto packed = PackedVideoFrame::pack(frame, fourccToPixelFormat(frame.FourCC));
        EXPECT_TRUE(packed.frame) << packed.error;
        if (packed.frame) {
            EXPECT_EQ(packed.frame->byteCount(), frameByteSize(fourccToPixelFormat(frame.FourCC), c.width, c.height));
        }
        // The frame's memory belongs to the receiver until it is given back here, so everything
        // that reads the frame has to come before this line.
        library().recvFreeVideoV2(service.receiver(), &frame);
    }
    // Disconnects from the last source before the service destroys the receiver.
    library().recvConnect(service.receiver(), nullptr);
    disposeNow(service);
}

} // namespace
} // namespace qrw

namespace qrw {
namespace {

// A binding cannot go on without its function: the first call raises,
// naming the export and the library, and so does every later one.
TEST(LazySymbol, aMissingExportRaisesAtEachCallNamingItAndTheLibrary)
{
    const SharedLibrary library(NdiLibrary::kPath, SharedLibrary::Lifetime::wholeProcess);
    LazySymbol<void (*)()> missing("NDIlib_no_such_function");
    // The second round shows that a failed lookup is not remembered as a result: it has to raise
    // again, not hand back a null function.
    for (int call = 0; call < 2; ++call) {
        try {
            missing.get(library);
            ADD_FAILURE() << "resolved a missing export";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), std::string("Export NDIlib_no_such_function not found in ") + NdiLibrary::kPath);
        }
    }
    // An export that exists, from the same library, shows that the errors above came from the name
    // and not from a library that failed to load. It is only looked up, not called.
    LazySymbol<bool (*)()> present("NDIlib_initialize");
    EXPECT_NE(present.get(library), nullptr);
}

} // namespace
} // namespace qrw
