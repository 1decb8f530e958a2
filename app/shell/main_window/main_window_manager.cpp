/*
 * Runs the window's start-up and shutdown as chains of steps on the UI thread. The first show
 * queues the start-up: NDI if a start function is given, textures, the GPU check, the settings,
 * then the main state, with timed pauses between. Its continuations check m_initializing, which
 * finishInitialization clears on success, failure or shutdown, so late answers do nothing. While
 * m_preventClose is set, a close request is refused and starts the shutdown steps, whose last
 * callback clears the flag and closes again. A second request meanwhile, or the time bound running
 * out, goes to endProcess, and m_ended then stops further steps.
 */
#include "main_window_manager.h"

#include "app_errors.h"
#include "app_logger.h"
#include "crash_reporter.h"
#include "performance_span.h"
#include "process_end.h"
#include "ui_state_notifier.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace qrw {

namespace {

// Shown to the user only when settingsPath throws.
constexpr const char* kSettingsFileName = "config.json";

// A window action of our own when the title bar's hook is left empty.
TitleBar::Hooks withCloseHook(TitleBar::Hooks hooks, QWidget* window)
{
    if (!hooks.closeWindow) {
        hooks.closeWindow = [window] { window->close(); };
    }
    return hooks;
}

} // namespace

MainWindowManager::MainWindowManager(UIStateNotifier& uiState, LifecycleServices services, AppRoot::Parts parts,
                                     Options options, QWidget* parent)
    : QWidget(parent), m_uiState(uiState), m_services(std::move(services)), m_options(options)
{
    // Has to happen before parts is moved into AppRoot below.
    parts.titleBar = withCloseHook(std::move(parts.titleBar), this);
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_root = new AppRoot(uiState, std::move(parts), this);
    column->addWidget(m_root);
    crashReporter().addBreadcrumb("MainWindowManager initialized", "lifecycle");
}

MainWindowManager::~MainWindowManager() = default;

void MainWindowManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again after a hide or a restore; the flag keeps the start-up to one run.
    if (m_initScheduled) {
        return;
    }
    m_initScheduled = true;
    // From the event loop, so the first frame is drawn before the first step.
    QTimer::singleShot(0, this, [this] { initializeAppComponents(); });
}

void MainWindowManager::closeEvent(QCloseEvent* event)
{
    if (!m_preventClose) {
        event->accept();
        return;
    }
    // The window stays open for now. It closes through a later close(), once the shutdown has
    // cleared m_preventClose.
    event->ignore();
    onWindowClose();
}

// --- start-up ---------------------------------------------------------------

void MainWindowManager::initializeAppComponents()
{
    // A close can come between the show event and this queued call; going on would run the
    // start-up beside the shutdown.
    if (m_shutdownStarted) {
        return;
    }
    // Set before the first step, because the steps' callbacks drop their result while it is false.
    m_initializing = true;
    m_initTransaction = crashReporter().startTransaction("Initialization", "initialize_app_components");
    if (!m_services.startNdi) {
        startTexturesStep();
        return;
    }
    m_initSpan = m_initTransaction->startChild("initialize_ndi");
    // The guard covers only what runs before startNdi returns. Work after a later callback gets a
    // guard of its own from pauseThen.
    runGuarded([this] {
        startNdiStep([this](bool ok) {
            // m_initializing is tested first, so an answer that comes too late does not touch the
            // span. When endInitStep returns false it has already ended the start-up.
            if (!m_initializing || !endInitStep(ok, "Initialized NDI", "ndi")) {
                return;
            }
            pauseThen([this] { startTexturesStep(); });
        });
    });
}

void MainWindowManager::startTexturesStep()
{
    m_initSpan = m_initTransaction->startChild("initialize_textures");
    runGuarded([this] { initTexturesStep([this](bool ok) { afterTexturesStep(ok); }); });
}

void MainWindowManager::startNdiStep(std::function<void(bool)> done)
{
    // Static, so the progress callback can use it without a capture after this function has
    // returned.
    static const std::string starting = "Starting NDI®";
    m_uiState.setStatusText(starting + "...");
    logInfo("Starting NDI...", LogServices::ndi);
    // The callbacks can run after the window is gone; the QPointer is null then, where a plain
    // this would dangle.
    QPointer<MainWindowManager> self(this);
    // The runtime's calls run on a thread of their own: the window paints
    // and answers meanwhile, and the status says which call it waits for.
    m_services.startNdi(
        [self](const std::string& what) {
            if (self && self->m_initializing) {
                self->m_uiState.setStatusText(starting + ": " + what + "...");
            }
        },
        [self, done] {
            if (!self || !self->m_initializing) {
                return;
            }
            logSuccess("Started NDI.", LogServices::ndi);
            done(true);
        },
        [self, done](const std::string& error) {
            if (!self || !self->m_initializing) {
                return;
            }
            self->m_uiState.setStatusText("ERROR starting NDI®:\n" + error, true);
            const std::runtime_error failure(error);
            logFatal("Failed to start NDI.", LogServices::ndi, &failure);
            crashReporter().captureException(failure, std::nullopt);
            done(false);
        });
}

void MainWindowManager::afterTexturesStep(bool ok)
{
    if (!m_initializing) {
        return;
    }
    if (!endInitStep(ok, "Initialized Textures", "textures")) {
        return;
    }
    // Two pauses in a row: with a stepPause of 50 ms the GPU step comes after about 100 ms, and a
    // shutdown is looked for after each.
    pauseThen([this] { pauseThen([this] { runGpuAndSettingsSteps(); }); });
}

// Finishes the current step's span, then leaves a breadcrumb or ends the whole start-up. A caller
// must stop on false, since m_initializing is already cleared by then.
bool MainWindowManager::endInitStep(bool ok, const char* breadcrumb, const char* category)
{
    m_initSpan->finish(ok ? SpanStatus::ok : SpanStatus::unknownError);
    if (!ok) {
        finishInitialization(false);
        return false;
    }
    crashReporter().addBreadcrumb(breadcrumb, category);
    return true;
}

// Both checks here give their result at once, so it goes straight to endInitStep. The pauses
// between them return to the event loop, which lets the window paint each status text.
void MainWindowManager::runGpuAndSettingsSteps()
{
    m_initSpan = m_initTransaction->startChild("initialize_gpu");
    if (!endInitStep(checkGpuStep(), "Initialized GPU", "gpu")) {
        return;
    }
    pauseThen([this] {
        m_initSpan = m_initTransaction->startChild("initialize_settings");
        if (!endInitStep(loadSettingsStep(), "Initialized Settings", "settings")) {
            return;
        }
        pauseThen([this] {
            m_uiState.setStatusText("");
            pauseThen([this] {
                m_uiState.setAppState(AppState::main);
                logSuccess("Initialization complete.");
                // False means "not cancelled", not "failed": success and failure both end with
                // this call, and the step's span carries the difference.
                finishInitialization(false);
            });
        });
    });
}

void MainWindowManager::pauseThen(std::function<void()> then)
{
    // With this as the timer's context, Qt drops the call if the window is destroyed during the
    // pause.
    QTimer::singleShot(m_options.stepPause, this, [this, then = std::move(then)] {
        // The start-up may have ended or a shutdown begun during the pause, so both are checked
        // again here.
        if (!m_initializing || m_shutdownStarted) {
            return;
        }
        // The try block that surrounded the call to pauseThen has been left by now, so the
        // continuation needs a new guard.
        runGuarded(then);
    });
}

void MainWindowManager::runGuarded(const std::function<void()>& work)
{
    // A fault no step catches ends the sequence here instead of leaving the
    // event loop; the loading screen keeps the last status.
    try {
        work();
    } catch (const std::exception& e) {
        m_initTransaction->setThrowable(e.what());
        logFatal("Initialization failed.", LogServices::main, &e);
        crashReporter().captureException(e, captureStackTrace());
        finishInitialization(false);
    }
}

void MainWindowManager::finishInitialization(bool cancelled)
{
    // appShutdown calls this whether or not a start-up is running. If the close came before the
    // first step there is no transaction yet, and this return keeps the code below from using it.
    if (!m_initializing) {
        return;
    }
    m_initializing = false;
    const auto status = cancelled ? std::optional<SpanStatus>(SpanStatus::cancelled) : std::nullopt;
    if (m_initSpan) {
        m_initSpan->finish(status);
    }
    m_initTransaction->finish(status);
}

void MainWindowManager::initTexturesStep(std::function<void(bool)> done)
{
    // Textures that are already registered count as success, and done then runs before this
    // function returns; otherwise it runs from the service's callback.
    if (m_uiState.state().texturesInitialized) {
        logSuccess("Initialized textures.", LogServices::textures);
        done(true);
        return;
    }
    m_uiState.setStatusText("Initializing renderer...");
    logInfo("Initializing textures...", LogServices::textures);
    QPointer<MainWindowManager> self(this);
    m_services.registerTextures(
        [self, done] {
            if (!self || !self->m_initializing) {
                return;
            }
            self->m_uiState.setTexturesInitialized(true);
            logSuccess("Initialized textures.", LogServices::textures);
            done(true);
        },
        [self, done](const std::string& error) {
            if (!self || !self->m_initializing) {
                return;
            }
            self->m_uiState.setStatusText("ERROR initializing renderer:\n" + error, true);
            const std::runtime_error failure(error);
            logFatal("Failed initializing textured", LogServices::textures, &failure);
            crashReporter().captureException(failure, std::nullopt);
            done(false);
        });
}

bool MainWindowManager::checkGpuStep()
{
    m_uiState.setStatusText("Checking GPU and Renderer...");
    logInfo("Checking GPU and Renderer...", LogServices::gfx);
    const bool initialized = m_services.isRendererInitialized();
    // A false answer is shown and logged here without an exception report; endInitStep then ends
    // the start-up.
    if (!initialized) {
        m_uiState.setStatusText("error initializing renderer.", true);
        logFatal("Failed to initialize renderer.", LogServices::gfx);
    }
    return initialized;
}

bool MainWindowManager::loadSettingsStep()
{
    m_uiState.setStatusText("Loading settings...");
    logInfo("Loading settings...");
    // Returns false so that each handler below can pass it on as the step's result. The trace is
    // an argument because ArgumentError brings its own, while the other types use one captured in
    // the handler.
    const auto fail = [this](const std::exception& e, const std::string& text, std::string trace) {
        m_uiState.setStatusText(text, true);
        logFatal("Failed to read settings File.", LogServices::main, &e);
        crashReporter().captureException(e, std::move(trace));
        return false;
    };
    const auto unusable = [this](const std::exception& e) {
        QString path = QString::fromLatin1(kSettingsFileName);
        try {
            path = m_services.settingsPath();
        } catch (const std::exception&) {
            // The folder itself is unreachable; the name alone still helps.
        }
        return "ERROR reading settings file: " + std::string(e.what())
               + "\nYou might need to manually fix or delete the settings file:\n" + path.toStdString();
    };
    // Exceptions of other types pass through to runGuarded, which ends the start-up and leaves the
    // "Loading settings..." status in place.
    try {
        m_services.readSettings();
    } catch (const ArgumentError& e) {
        return fail(e, unusable(e), e.stackTrace());
    } catch (const TypeError& e) {
        return fail(e, unusable(e), captureStackTrace());
    } catch (const FormatError& e) {
        return fail(e, unusable(e), captureStackTrace());
    } catch (const FileSystemError& e) {
        // This text leaves out the advice to fix or delete the file, which fits unusable content
        // rather than a failed access.
        return fail(e, "ERROR: failed to read settings file: " + std::string(e.what()), captureStackTrace());
    }
    logSuccess("Loaded settings.");
    return true;
}

// --- shutdown ---------------------------------------------------------------

void MainWindowManager::onWindowClose()
{
    if (m_closing) {
        // The user asked twice: the remaining steps are not waited for.
        if (m_preventClose) {
            endProcess("Closed again during the shutdown; ending now.");
        }
        return;
    }
    // Set before showNormal and the steps, so a request that arrives while they run takes the
    // branch above instead of starting a second shutdown.
    m_closing = true;
    crashReporter().addBreadcrumb("MainWindowManager closing window", "lifecycle");
    if (isMaximized() || isFullScreen()) {
        showNormal();
    }
    QPointer<MainWindowManager> self(this);
    appShutdown([self] {
        if (!self) {
            return;
        }
        // Must be cleared before the close() below: otherwise closeEvent would refuse it and
        // onWindowClose would take it for a second request and end the process.
        self->m_preventClose = false;
        // From the event loop: a close from within the close event is dropped.
        QTimer::singleShot(0, self, [self] { self->close(); });
    });
}

void MainWindowManager::appShutdown(std::function<void()> done)
{
    if (m_uiState.state().appState == AppState::shutdown) {
        done();
        return;
    }
    // Both lines are needed. The flag stops a start-up that is still queued, for which
    // finishInitialization does nothing; the call cancels one that is already running.
    m_shutdownStarted = true;
    finishInitialization(true);

    auto transaction = crashReporter().startTransaction("shutdown", "app_shutdown");
    // Each step is guarded on its own, so one failing step never skips the
    // logger's flush or the window's close.
    const auto spanned = [transaction](const char* operation, std::function<void(std::function<void()>)> work) {
        // Wraps a step in a span that stays open until the step calls its next, which may be long
        // after the step has returned. If the step throws instead, the span is finished and the
        // exception goes on to runShutdownSteps, which logs it and moves on.
        return [transaction, operation, work](std::function<void()> next) {
            auto span = transaction->startChild(operation);
            try {
                work([span, next] {
                    span->finish();
                    next();
                });
            } catch (...) {
                span->finish();
                throw;
            }
        };
    };
    // Shared, because the steps' callbacks still need the list after this function has returned.
    auto steps = std::make_shared<std::vector<Step>>();
    steps->push_back([this](std::function<void()> next) {
        m_uiState.setStatusText("");
        m_uiState.setAppState(AppState::shutdown);
        next();
    });
    steps->push_back([this](std::function<void()> next) {
        m_uiState.setStatusText("Shutting down NDI®...");
        next();
    });
    steps->push_back(spanned("shutdown_ndi", [this](std::function<void()> next) {
        m_services.disposeNdi([next] {
            crashReporter().addBreadcrumb("Disposed NDI Service", "ndi");
            next();
        });
    }));
    steps->push_back([this](std::function<void()> next) {
        m_uiState.setStatusText("Shutting down renderer...");
        m_uiState.setTexturesInitialized(false);
        next();
    });
    steps->push_back(spanned("shutdown_textures", [this](std::function<void()> next) {
        m_services.unregisterTextures([next] {
            logSuccess("Disposed Textures.", LogServices::textures);
            next();
        });
    }));
    steps->push_back(spanned("shutdown_gpu", [this](std::function<void()> next) {
        // The wait may end after its bound did: then nothing more runs.
        const auto dispose = [self = QPointer<MainWindowManager>(this), next] {
            if (!self || self->m_ended) {
                return;
            }
            self->m_services.disposeRenderer();
            next();
        };
        // In both branches the renderer is disposed only through dispose, so with a wait function
        // it stays until the jobs have reported back.
        if (m_services.waitForBackgroundJobs) {
            m_services.waitForBackgroundJobs(dispose);
        } else {
            dispose();
        }
    }));
    steps->push_back([this](std::function<void()> next) {
        m_uiState.setStatusText("Closing...");
        // Has to come before the next step, which shuts the logger down.
        logInfo("Exiting...");
        next();
    });
    steps->push_back(
        spanned("shutdown_logger", [this](std::function<void()> next) { m_services.shutdownLogger(next); }));
    // The timer is not cancelled when the shutdown ends, so its callback reads this flag to tell a
    // finished shutdown from a stuck one.
    auto finished = std::make_shared<bool>(false);
    const auto expired = [self = QPointer<MainWindowManager>(this), finished] {
        if (self && !*finished) {
            self->endProcess("Shutdown did not finish within " + std::to_string(self->m_options.shutdownBound.count())
                             + " ms (step " + std::to_string(self->m_shutdownStep) + " was running); ending now.");
        }
    };
    // Armed before the first step, so the bound counts the time of all the steps. The QTimer fires
    // from the event loop, while a step waits for its callback.
    if (m_options.armShutdownBound) {
        m_options.armShutdownBound(m_options.shutdownBound, expired);
    } else {
        QTimer::singleShot(m_options.shutdownBound, this, expired);
    }
    runShutdownSteps(steps, 0, [transaction, finished, done = std::move(done)] {
        *finished = true;
        transaction->finish();
        done();
    });
}

// Runs the step at index and gives it a next that runs the one after. A step that calls next at
// once nests the following step inside its own call; one that keeps next for later lets the event
// loop run in between.
void MainWindowManager::runShutdownSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t index,
                                         std::function<void()> done)
{
    if (index >= steps->size()) {
        done();
        return;
    }
    if (m_ended) {
        return;
    }
    // A step may call next and then throw, or a service may answer twice. The flag is shared by
    // all copies of next, so only the first call advances and no step runs twice.
    auto called = std::make_shared<bool>(false);
    QPointer<MainWindowManager> self(this);
    auto next = [self, steps, index, done, called] {
        if (*called || !self || self->m_ended) {
            return;
        }
        *called = true;
        self->runShutdownSteps(steps, index + 1, done);
    };
    // Counted from 1 for the message of the bound: a shutdown stuck in "shutdown_textures", at
    // index 4, is reported as step 5.
    m_shutdownStep = index + 1;
    try {
        (*steps)[index](next);
    } catch (const std::exception& e) {
        logError("A shutdown step failed.", LogServices::main, &e);
        next();
    } catch (...) {
        logError("A shutdown step failed.");
        next();
    }
}

void MainWindowManager::endProcess(const std::string& reason)
{
    // The bound and a second close request can both get here; the first one gives the logged
    // reason.
    if (m_ended) {
        return;
    }
    // Set before the process is ended, so that if the call returns, as a supplied endProcess may,
    // callbacks still to come find it and start no further step.
    m_ended = true;
    logWarning(reason);
    if (m_services.endProcess) {
        m_services.endProcess();
    } else {
        endProcessNow(AppLogger::instance());
    }
}

} // namespace qrw
