#include "app_errors.h"
#include "app_events.h"
#include "app_logger.h"
#include "app_settings_notifier.h"
#include "crash_reporter.h"
#include "main_window_manager.h"
#include "recording_crash_reporter.h"
#include "renderer_settings_target.h"
#include "settings_file.h"
#include "settings_loading.h"
#include "ui_state_notifier.h"
#include "app/core/views/widget_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTimer>

#include <stdexcept>

namespace qrw {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Counts how often settings reach the renderer, so a test can also prove that none were applied.
class NoRenderer : public RendererSettingsTarget {
public:
    void applyRendererSettings(const AppSettings&) override { ++applied; }
    int applied = 0;
};

// One status line as the user sees it. The error flag takes part in the comparison, so the same
// text shown once normally and once as an error counts as two different statuses.
struct Status {
    std::string text;
    bool isError = false;
    bool operator==(const Status&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Status.
// With it a failed list comparison prints readable entries such as error "text".
void PrintTo(const Status& status, std::ostream* out)
{
    *out << (status.isError ? "error " : "") << '"' << status.text << '"';
}

// A window over services that record every call; the settings step reads a
// real "config.json" in a folder of its own.
class MainWindowManagerTest : public ::testing::Test {
protected:
    // The initialisers rely on the declaration order of the members: m_events must exist before
    // m_uiState, and m_folder before its path is read for m_settingsFile.
    MainWindowManagerTest() : m_uiState(m_events), m_settingsFile(m_folder.path())
    {
        test::widgetApp();
        auto recorder = std::make_unique<RecordingCrashReporter>();
        // The raw pointer is taken before the move, because recorder is null afterwards. The
        // installed reporter is owned elsewhere from then on, so a test that installs another one
        // must also point m_crash at it.
        m_crash = recorder.get();
        installCrashReporter(std::move(recorder));
        // An entry like one of the case before must not count as its repeat
        // where the cases share a process (the Windows run).
        AppLogger::instance().flushNow();
        // The baseline for logged(): entries counted up to here belong to earlier cases. It is
        // read after the flush so that anything the flush writes falls before it.
        m_firstEntry = AppLogger::instance().totalCount();
        // Drops only consecutive repeats, because a state change that leaves the status alone
        // notifies too. The sequence A, A, B, A is kept as A, B, A, so a status that returns still
        // shows up.
        m_watch = m_uiState.watch([this](const UIState& state) {
            const Status status{state.statusText, state.isStatusError};
            if (m_statuses.empty() || !(m_statuses.back() == status)) {
                m_statuses.push_back(status);
            }
        });

        // The flags are read when the service is called, not when it is set up, so a test may set
        // them after construction. Holding takes precedence over failing: with holdTextures set,
        // textureError is ignored and neither callback runs until the test calls m_heldTextures.
        m_services.registerTextures = [this](LifecycleServices::Done done, LifecycleServices::Failed failed) {
            m_calls.push_back("registerTextures");
            if (holdTextures) {
                m_heldTextures = done;
            } else if (textureError.empty()) {
                done();
            } else {
                failed(textureError);
            }
        };
        m_services.isRendererInitialized = [this] {
            m_calls.push_back("isRendererInitialized");
            return rendererInitialized;
        };
        // Runs the real reading code against the temporary folder, so file errors and their
        // messages come from there and are not simulated.
        m_services.readSettings = [this] {
            m_calls.push_back("readSettings");
            readSettingsFile(m_settingsFile, m_settings, m_renderer, AppLogger::instance());
        };
        m_services.settingsPath = [this] { return m_settingsFile.path(); };
        // The call is recorded before the throw, so a failing step still appears in m_calls. A
        // throw wins over holding, and in that case done is never called.
        m_services.disposeNdi = [this](LifecycleServices::Done done) {
            m_calls.push_back("disposeNdi");
            if (ndiFails) {
                throw std::runtime_error("receiver gone");
            }
            if (holdNdi) {
                m_heldNdi = done;
            } else {
                done();
            }
        };
        m_services.unregisterTextures = [this](LifecycleServices::Done done) {
            m_calls.push_back("unregisterTextures");
            done();
        };
        m_services.disposeRenderer = [this] { m_calls.push_back("disposeRenderer"); };
        m_services.shutdownLogger = [this](LifecycleServices::Done done) {
            m_calls.push_back("shutdownLogger");
            done();
        };
        // Only records the request and returns. The window code therefore runs on after asking for
        // the process to end, which lets tests check that nothing else is started.
        m_services.endProcess = [this] { m_calls.push_back("endProcess"); };
    }

    ~MainWindowManagerTest() override
    {
        // The window goes first, while the members its service lambdas reach through this are
        // still alive. Events still pending are then processed before the recorder is replaced,
        // and m_crash must not be used after that.
        m_window.reset();
        test::settle();
        installCrashReporter(std::make_unique<RecordingCrashReporter>());
    }

    // Creates and shows the window; flags, files and services belong before this call. The pause
    // is 1 ms by default to keep the tests quick. stepBound is passed as the shutdown bound, which
    // covers the whole shutdown and not a single step.
    void start(std::chrono::milliseconds pause = std::chrono::milliseconds(1),
               std::chrono::milliseconds stepBound = MainWindowManager::Options{}.shutdownBound)
    {
        AppRoot::Parts parts;
        parts.mainScreen = [](QWidget* parent) { return new QWidget(parent); };
        // Options is filled by position, so the order pause, bound, armBound must match its
        // fields. armBound is handed over here, and assigning it later does not reach a window
        // already built.
        m_window = std::make_unique<MainWindowManager>(m_uiState, m_services, std::move(parts),
                                                       MainWindowManager::Options{pause, stepBound, armBound});
        m_window->show();
    }

    // Runs the event loop while waiting, so timers and queued callbacks make progress. It returns
    // as soon as the condition holds and gives up with false after 10000 ms.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
    bool startupEnded()
    {
        // Waits for the transaction as well as the flag, because the tests read its spans straight
        // afterwards. It is true after a failed start too, so success has to be checked
        // separately.
        return waitFor([this] { return !m_window->isInitializing() && m_crash->transactions().size() >= 1; });
    }

    // The messages logged since the test began.
    std::vector<std::string> logged() const
    {
        std::vector<std::string> messages;
        const auto& entries = AppLogger::instance().entries();
        const auto fresh = static_cast<std::size_t>(AppLogger::instance().totalCount() - m_firstEntry);
        // Takes the newest entries from the end, since the logger may hold fewer than it has
        // counted. With 500 entries held, a total of 820 and a baseline of 790, fresh is 30 and
        // the loop starts at 470. If fresh is at least the number held, it starts at 0.
        for (std::size_t i = entries.size() > fresh ? entries.size() - fresh : 0; i < entries.size(); ++i) {
            messages.push_back(entries[i]->message);
        }
        return messages;
    }
    bool loggedStartingWith(const std::string& text) const
    {
        for (const std::string& message : logged()) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: "Exiting..." matches "Exiting... now" but not "Now Exiting...".
            if (message.rfind(text, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // Lists the direct children of each transaction with this name as "operation status", with "-"
    // where no status was set. Deeper spans are left out. Several transactions of the same name
    // run together in one list, so a test that starts twice needs a fresh recorder.
    std::vector<std::string> spans(const std::string& transaction) const
    {
        std::vector<std::string> result;
        for (const TransactionRecord& record : m_crash->transactions()) {
            if (record.name != transaction) {
                continue;
            }
            for (const auto& child : record.root->children) {
                result.push_back(child->operation + " "
                                 + (child->status ? std::string(spanStatusText(*child->status)) : std::string("-")));
            }
        }
        return result;
    }

    // Must run before start(), which triggers the reading. The file is closed when the function
    // returns, so the text is on disk by then. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    void writeSettingsText(const QByteArray& text)
    {
        QFile file(m_settingsFile.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Empty: the window's own timer.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> armBound;
    // Switches for the service lambdas. With the defaults each service completes at once and the
    // startup succeeds; an empty textureError means no failure.
    bool holdTextures = false;
    std::string textureError;
    bool rendererInitialized = true;
    bool holdNdi = false;
    bool ndiFails = false;

    // Declaration order matters here, because members are built from top to bottom and m_uiState
    // and m_settingsFile depend on the ones above them. m_window stays last so that it is
    // destroyed before everything it uses.
    AppEvents m_events;
    UIStateNotifier m_uiState;
    QTemporaryDir m_folder;
    SettingsFile m_settingsFile;
    AppSettingsNotifier m_settings;
    NoRenderer m_renderer;
    LifecycleServices m_services;
    RecordingCrashReporter* m_crash = nullptr;
    std::int64_t m_firstEntry = 0;
    StateWatch m_watch;
    std::vector<Status> m_statuses;
    std::vector<std::string> m_calls;
    // Empty until the step is reached with its hold flag set, so comparing with nullptr tells a
    // test that the window is now waiting in that step.
    LifecycleServices::Done m_heldTextures;
    LifecycleServices::Done m_heldNdi;
    std::unique_ptr<MainWindowManager> m_window;
};

TEST_F(MainWindowManagerTest, OpensAsTheFramelessTitledWindow)
{
    start();
    EXPECT_EQ(m_window->windowTitle(), "Quarvo");
    EXPECT_EQ(m_window->size(), QSize(1280, 720));
    EXPECT_TRUE(m_window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_window->testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(MainWindowManagerTest, SuccessfulStartShowsEachStatusAndReachesMain)
{
    start();
    ASSERT_TRUE(startupEnded());
    // The exact list also pins the closing empty status: the text is cleared once the start
    // succeeds, and no status carries the error flag.
    EXPECT_THAT(m_statuses, ElementsAre(Status{"Initializing renderer..."}, Status{"Checking GPU and Renderer..."},
                                        Status{"Loading settings..."}, Status{""}));
    EXPECT_EQ(m_uiState.state().appState, AppState::main);
    EXPECT_TRUE(m_uiState.state().texturesInitialized);
    EXPECT_THAT(spans("Initialization"),
                ElementsAre("initialize_textures ok", "initialize_gpu ok", "initialize_settings ok"));
    EXPECT_TRUE(loggedStartingWith("Initialization complete."));
    EXPECT_EQ(m_window->appRoot().shownState(), AppState::main);
}

// The NDI step waits for the runtime's start, which runs off the UI thread:
// the loading screen names the call it waits for, the window goes on
// answering, and the sequence goes on once the start has ended, or stops
// with its error.
TEST_F(MainWindowManagerTest, TheNdiStepNamesWhatTheStartWaitsForAndWaitsForIt)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "started");
        // Each pass starts from the state of a fresh launch. The state is reset before the lists
        // are cleared, so notifications caused by the reset do not end up in the expected
        // statuses.
        m_uiState.setTexturesInitialized(false);
        m_uiState.setAppState(AppState::loading);
        m_statuses.clear();
        m_calls.clear();
        // A new recorder per pass, because startupEnded() would otherwise be satisfied by the
        // transaction of the pass before, and spans() would list both.
        auto recorder = std::make_unique<RecordingCrashReporter>();
        m_crash = recorder.get();
        installCrashReporter(std::move(recorder));
        LifecycleServices::Waiting waiting;
        LifecycleServices::Done ndiDone;
        LifecycleServices::Failed ndiFailed;
        // Set again in every pass, since the captures refer to locals of this pass. None of the
        // callbacks is called here, so the sequence stays in this step until the test releases it.
        m_services.startNdi = [&](LifecycleServices::Waiting w, LifecycleServices::Done d,
                                  LifecycleServices::Failed f) {
            m_calls.push_back("startNdi");
            waiting = std::move(w);
            ndiDone = std::move(d);
            ndiFailed = std::move(f);
        };
        start();
        ASSERT_TRUE(waitFor([&] { return static_cast<bool>(waiting); }));
        waiting("creating the receiver");
        bool answered = false;
        // A zero timer fires only if the event loop is running, so its flag shows that the UI
        // thread is not blocked while the NDI start is outstanding.
        QTimer::singleShot(0, m_window.get(), [&answered] { answered = true; });
        ASSERT_TRUE(waitFor([&answered] { return answered; }));
        EXPECT_TRUE(m_window->isInitializing());
        EXPECT_THAT(m_calls, ElementsAre("startNdi"));
        EXPECT_EQ(m_uiState.state().statusText, "Starting NDI®: creating the receiver...");
        if (fails) {
            ndiFailed("Could not initialize NDI");
        } else {
            ndiDone();
        }
        ASSERT_TRUE(startupEnded());
        if (fails) {
            EXPECT_THAT(m_statuses,
                        ElementsAre(Status{"Starting NDI®..."}, Status{"Starting NDI®: creating the receiver..."},
                                    Status{"ERROR starting NDI®:\nCould not initialize NDI", true}));
            EXPECT_THAT(spans("Initialization"), ElementsAre("initialize_ndi unknown_error"));
            // No texture, renderer or settings call follows a failed NDI start.
            EXPECT_THAT(m_calls, ElementsAre("startNdi"));
            EXPECT_TRUE(loggedStartingWith("Failed to start NDI."));
            EXPECT_EQ(m_uiState.state().appState, AppState::loading);
        } else {
            EXPECT_THAT(m_statuses,
                        ElementsAre(Status{"Starting NDI®..."}, Status{"Starting NDI®: creating the receiver..."},
                                    Status{"Initializing renderer..."}, Status{"Checking GPU and Renderer..."},
                                    Status{"Loading settings..."}, Status{""}));
            EXPECT_THAT(spans("Initialization"), ElementsAre("initialize_ndi ok", "initialize_textures ok",
                                                             "initialize_gpu ok", "initialize_settings ok"));
            EXPECT_EQ(m_uiState.state().appState, AppState::main);
        }
        // The window is destroyed before the callbacks and the locals captured by startNdi go out
        // of scope, and pending events are processed before the next pass resets the state.
        m_window.reset();
        test::settle();
    }
}

TEST_F(MainWindowManagerTest, MissingSettingsFileIsCreatedFromTheDefaults)
{
    start();
    ASSERT_TRUE(startupEnded());
    ASSERT_TRUE(m_settingsFile.exists());
    EXPECT_EQ(m_settingsFile.read(), AppSettings{});
    // Writing the default file does not push settings to the renderer.
    EXPECT_EQ(m_renderer.applied, 0);
}

TEST_F(MainWindowManagerTest, TexturesAlreadyRegisteredAreNotRegisteredAgain)
{
    // Set before start(), so the startup finds the textures registered and goes straight to the
    // renderer check. The exact list below shows that registerTextures is skipped and the later
    // steps still run.
    m_uiState.setTexturesInitialized(true);
    start();
    ASSERT_TRUE(startupEnded());
    EXPECT_THAT(m_calls, ElementsAre("isRendererInitialized", "readSettings"));
    EXPECT_EQ(m_uiState.state().appState, AppState::main);
}

// One way for a startup step to fail. The instances fill it by position, so a new field must be
// added to each of them. spans is compared exactly and ends with the failing step; statusStart and
// fatal are prefixes, as the rest of the text may hold details such as a path.
struct FailedStartCase {
    const char* name;
    std::string textureError;
    bool rendererInitialized;
    QByteArray settingsText; // empty: no file
    bool settingsFolderInstead;
    std::vector<std::string> spans;
    std::string statusStart;
    std::string fatal;
};

void PrintTo(const FailedStartCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedStartTest : public MainWindowManagerTest, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, StopsOnTheLoadingScreenWithTheErrorText)
{
    const FailedStartCase& c = GetParam();
    textureError = c.textureError;
    rendererInitialized = c.rendererInitialized;
    if (!c.settingsText.isEmpty()) {
        writeSettingsText(c.settingsText);
    }
    // Used with an empty settingsText, because a file and a folder cannot share the path.
    if (c.settingsFolderInstead) {
        // A folder where the file should be: it exists but cannot be read.
        ASSERT_TRUE(QDir().mkpath(m_settingsFile.path()));
    }
    start();
    ASSERT_TRUE(startupEnded());
    EXPECT_EQ(m_uiState.state().appState, AppState::loading);
    EXPECT_TRUE(m_uiState.state().isStatusError);
    EXPECT_THAT(m_uiState.state().statusText, StartsWith(c.statusStart));
    EXPECT_THAT(spans("Initialization"), ElementsAreArray(c.spans));
    EXPECT_TRUE(loggedStartingWith(c.fatal)) << c.fatal;
    // The fatal entry must also be the last one, so nothing may be logged after the startup has
    // stopped.
    EXPECT_EQ(AppLogger::instance().entries().back()->level, LogLevel::fatal);
}

// The cases fail one step later each time: textures, then the renderer check, then the settings.
// 1e400 is valid JSON syntax but exceeds the largest double, about 1.8e308, so it tests the number
// range and not the grammar. The unreadable folder expects a different status prefix from the
// parse errors. The generator turns name into part of the test name, so it must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedStartTest,
    ::testing::Values(
        FailedStartCase{"TexturesRefused",
                        "slot 3 refused",
                        true,
                        {},
                        false,
                        {"initialize_textures unknown_error"},
                        "ERROR initializing renderer:\nslot 3 refused",
                        "Failed initializing textured"},
        FailedStartCase{"RendererNotInitialised",
                        "",
                        false,
                        {},
                        false,
                        {"initialize_textures ok", "initialize_gpu unknown_error"},
                        "error initializing renderer.",
                        "Failed to initialize renderer."},
        FailedStartCase{"SettingsWrongType",
                        "",
                        true,
                        R"({"enableLogging": "yes"})",
                        false,
                        {"initialize_textures ok", "initialize_gpu ok", "initialize_settings unknown_error"},
                        "ERROR reading settings file: ",
                        "Failed to read settings File."},
        FailedStartCase{"SettingsNotJson",
                        "",
                        true,
                        "{not json",
                        false,
                        {"initialize_textures ok", "initialize_gpu ok", "initialize_settings unknown_error"},
                        "ERROR reading settings file: ",
                        "Failed to read settings File."},
        FailedStartCase{"SettingsNumberOutOfRange",
                        "",
                        true,
                        "[1e400]",
                        false,
                        {"initialize_textures ok", "initialize_gpu ok", "initialize_settings unknown_error"},
                        "ERROR reading settings file: ",
                        "Failed to read settings File."},
        FailedStartCase{"SettingsUnreadable",
                        "",
                        true,
                        {},
                        true,
                        {"initialize_textures ok", "initialize_gpu ok", "initialize_settings unknown_error"},
                        "ERROR: failed to read settings file: ",
                        "Failed to read settings File."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowManagerTest, SettingsErrorNamesTheFileToFix)
{
    writeSettingsText(R"({"enableLogging": "yes"})");
    start();
    ASSERT_TRUE(startupEnded());
    EXPECT_THAT(m_uiState.state().statusText,
                HasSubstr("\nYou might need to manually fix or delete the settings file:\n"
                          + m_settingsFile.path().toStdString()));
}

TEST_F(MainWindowManagerTest, CloseShutsDownInOrderThenClosesTheWindow)
{
    start();
    ASSERT_TRUE(startupEnded());
    m_calls.clear();
    // Seeds the list with the empty status the startup ended on. The watcher then drops further
    // notifications with that status, and the list grows only when the text changes.
    m_statuses = {Status{""}};
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return !m_window->isVisible(); }));
    // Lists the whole shutdown, so it also shows that an orderly close does not ask for the
    // process to end.
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "unregisterTextures", "disposeRenderer", "shutdownLogger"));
    EXPECT_THAT(m_statuses, ElementsAre(Status{""}, Status{"Shutting down NDI®..."},
                                        Status{"Shutting down renderer..."}, Status{"Closing..."}));
    EXPECT_EQ(m_uiState.state().appState, AppState::shutdown);
    EXPECT_FALSE(m_uiState.state().texturesInitialized);
    // The dashes mean that the shutdown spans carry no status, unlike those of the startup.
    EXPECT_THAT(spans("shutdown"),
                ElementsAre("shutdown_ndi -", "shutdown_textures -", "shutdown_gpu -", "shutdown_logger -"));
    EXPECT_TRUE(loggedStartingWith("Disposed Textures."));
    EXPECT_TRUE(loggedStartingWith("Exiting..."));
    std::vector<std::string> crumbs;
    for (const Breadcrumb& crumb : m_crash->breadcrumbs()) {
        crumbs.push_back(crumb.message);
    }
    // A superset check, since other breadcrumbs may be recorded in between; the order is not
    // tested here.
    EXPECT_THAT(crumbs, ::testing::IsSupersetOf({"MainWindowManager initialized", "Initialized Textures",
                                                 "Initialized GPU", "Initialized Settings",
                                                 "MainWindowManager closing window", "Disposed NDI Service"}));
}

TEST_F(MainWindowManagerTest, ShutdownDuringTextureRegistrationStopsTheStartup)
{
    holdTextures = true;
    start();
    ASSERT_TRUE(waitFor([this] { return m_heldTextures != nullptr; }));
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return !m_window->isVisible(); }));
    // Completes the registration after the window has closed. The late callback must neither set
    // texturesInitialized nor lead to the renderer check, and the 20 ms wait is twenty times the
    // pause, enough for a wrongly scheduled step to show up.
    m_heldTextures();
    test::settle();
    QTest::qWait(20);
    EXPECT_THAT(m_calls, ElementsAre("registerTextures", "disposeNdi", "unregisterTextures", "disposeRenderer",
                                     "shutdownLogger"));
    EXPECT_EQ(m_uiState.state().appState, AppState::shutdown);
    EXPECT_FALSE(m_uiState.state().texturesInitialized);
    EXPECT_THAT(spans("Initialization"), ElementsAre("initialize_textures cancelled"));
}

TEST_F(MainWindowManagerTest, ShutdownDuringAPauseRunsNoLaterStep)
{
    // The longer pause leaves time to close between two steps: textures are registered but the
    // renderer check has not begun. The 400 ms wait below spans eight pauses, so a step left on a
    // timer would appear in m_calls.
    start(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitFor([this] { return m_uiState.state().texturesInitialized; }));
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return !m_window->isVisible(); }));
    QTest::qWait(400);
    EXPECT_THAT(m_calls, ElementsAre("registerTextures", "disposeNdi", "unregisterTextures", "disposeRenderer",
                                     "shutdownLogger"));
    EXPECT_EQ(m_uiState.state().appState, AppState::shutdown);
}

TEST_F(MainWindowManagerTest, SecondCloseDuringAStalledShutdownEndsTheProcessAtOnce)
{
    holdNdi = true;
    start();
    ASSERT_TRUE(startupEnded());
    m_calls.clear();
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return m_heldNdi != nullptr; }));
    m_window->close();
    // Checked without waiting, so the second close must ask for the end of the process before it
    // returns.
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "endProcess"));
    EXPECT_TRUE(loggedStartingWith("Closed again during the shutdown"));
    // The remaining steps never run, not even once the stalled one completes.
    m_heldNdi();
    // A third close must not ask again.
    m_window->close();
    test::settle();
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "endProcess"));
}

TEST_F(MainWindowManagerTest, AShutdownStepPastItsBoundEndsTheProcess)
{
    holdNdi = true;
    // armBound is empty here, so the window's own timer runs the 30 ms. The message below contains
    // both the bound and the number of the running step, so it changes if steps are added ahead of
    // this one.
    start(std::chrono::milliseconds(1), std::chrono::milliseconds(30));
    ASSERT_TRUE(startupEnded());
    m_calls.clear();
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return !m_calls.empty() && m_calls.back() == "endProcess"; }));
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "endProcess"));
    EXPECT_TRUE(loggedStartingWith("Shutdown did not finish within 30 ms (step 3 was running)"));
    // A close now asks for nothing more.
    m_window->close();
    m_heldNdi();
    test::settle();
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "endProcess"));
}

// Two slow steps that each stay inside the bound still end the process at
// the bound: it is the whole shutdown's, armed once as the shutdown begins,
// not each step's.
TEST_F(MainWindowManagerTest, SlowStepsTogetherEndTheShutdownAtTheBoundOfTheWhole)
{
    std::vector<std::function<void()>> bounds;
    // Replaces the timer: the bound is noted in m_calls and its callback kept for the test to fire
    // by hand. The result does not depend on real time, and a second arming would show up as
    // another "bound" entry.
    armBound = [this, &bounds](std::chrono::milliseconds bound, std::function<void()> expired) {
        m_calls.push_back("bound " + std::to_string(bound.count()));
        bounds.push_back(std::move(expired));
    };
    LifecycleServices::Done heldJobs;
    m_services.waitForBackgroundJobs = [this, &heldJobs](LifecycleServices::Done done) {
        m_calls.push_back("waitForBackgroundJobs");
        heldJobs = std::move(done);
    };
    holdNdi = true;
    start(std::chrono::milliseconds(1), std::chrono::milliseconds(4000));
    ASSERT_TRUE(startupEnded());
    m_calls.clear();
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return m_heldNdi != nullptr; }));
    // The bound comes first in the list, so it is already armed when the first slow step begins.
    ASSERT_THAT(m_calls, ElementsAre("bound 4000", "disposeNdi"));
    // The NDI step ends inside the bound; the jobs then never end.
    m_heldNdi();
    ASSERT_TRUE(waitFor([&heldJobs] { return heldJobs != nullptr; }));
    test::settle();
    // No step armed a bound of its own.
    EXPECT_THAT(m_calls, ElementsAre("bound 4000", "disposeNdi", "unregisterTextures", "waitForBackgroundJobs"));
    ASSERT_EQ(bounds.size(), 1u);
    // Fires the expiry while the background jobs are outstanding, which is why the message names
    // step 6 and not the NDI step that was slow earlier.
    bounds.front()();
    EXPECT_THAT(m_calls,
                ElementsAre("bound 4000", "disposeNdi", "unregisterTextures", "waitForBackgroundJobs", "endProcess"));
    EXPECT_TRUE(loggedStartingWith("Shutdown did not finish within 4000 ms (step 6 was running)"));
    // The jobs ending late run nothing more.
    heldJobs();
    test::settle();
    EXPECT_EQ(m_calls.back(), "endProcess");
    // Five entries: the bound, three service calls and endProcess. disposeRenderer and
    // shutdownLogger are missing because the late completion must not resume the sequence.
    EXPECT_EQ(m_calls.size(), 5u);
}

TEST_F(MainWindowManagerTest, AHungBackgroundJobEndsTheShutdownAtTheRendererStepsBound)
{
    LifecycleServices::Done heldJobs;
    m_services.waitForBackgroundJobs = [this, &heldJobs](LifecycleServices::Done done) {
        m_calls.push_back("waitForBackgroundJobs");
        heldJobs = std::move(done);
    };
    // Uses the real timer. The NDI and texture steps complete at once, so the 30 ms run out while
    // the background jobs are held, before disposeRenderer is reached.
    start(std::chrono::milliseconds(1), std::chrono::milliseconds(30));
    ASSERT_TRUE(startupEnded());
    m_calls.clear();
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return !m_calls.empty() && m_calls.back() == "endProcess"; }));
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "unregisterTextures", "waitForBackgroundJobs", "endProcess"));
    // The job that ends after the bound releases nothing more.
    heldJobs();
    test::settle();
    EXPECT_THAT(m_calls, ElementsAre("disposeNdi", "unregisterTextures", "waitForBackgroundJobs", "endProcess"));
}

TEST_F(MainWindowManagerTest, FailingShutdownStepStillFlushesTheLogAndCloses)
{
    // disposeNdi throws instead of completing. The remaining steps must still run and the window
    // must close by itself.
    ndiFails = true;
    start();
    ASSERT_TRUE(startupEnded());
    m_window->close();
    ASSERT_TRUE(waitFor([this] { return !m_window->isVisible(); }));
    // m_calls was not cleared and still holds the startup calls, so this asks only that the later
    // steps are present, in no particular order.
    EXPECT_THAT(m_calls, ::testing::IsSupersetOf({"unregisterTextures", "disposeRenderer", "shutdownLogger"}));
    EXPECT_TRUE(loggedStartingWith("A shutdown step failed."));
}

} // namespace
} // namespace qrw
