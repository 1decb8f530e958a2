#pragma once

#include "app_root.h"
#include "lifecycle_services.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qrw {

class PerformanceSpan;
class UIStateNotifier;

// The frameless, transparent top-level window. It never closes by itself: a
// close request runs the shutdown sequence first and closes the window once
// that has ended. A second request meanwhile, or a step that outlasts its
// bound, ends the process at once with the log written. After the first
// frame it runs the start-up sequence once, reporting each step in the status
// line; a shutdown that begins meanwhile stops that sequence at its next
// step. UI thread.
class MainWindowManager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    static constexpr const char* kTitle = "Quarvo";

    struct Options {
        // The pause after each successful step, so each status stays readable.
        std::chrono::milliseconds stepPause{100};
        // The longest the whole shutdown may take, all its steps together;
        // the NDI step's own bounds (the workers' stop and the wait for a
        // render) fit in it.
        std::chrono::milliseconds shutdownBound{15000};
        // Arms the whole shutdown's bound, once as the shutdown begins:
        // `expired` is to run when the bound has passed. Empty: a timer on
        // the UI thread. Tests hold `expired` and run it themselves.
        std::function<void(std::chrono::milliseconds bound, std::function<void()> expired)> armShutdownBound;
    };

    MainWindowManager(UIStateNotifier& uiState, LifecycleServices services, AppRoot::Parts parts, Options options,
                      QWidget* parent = nullptr);
    MainWindowManager(UIStateNotifier& uiState, LifecycleServices services, AppRoot::Parts parts,
                      QWidget* parent = nullptr)
        : MainWindowManager(uiState, std::move(services), std::move(parts), Options{}, parent)
    {}
    ~MainWindowManager() override;

    AppRoot& appRoot() { return *m_root; }
    // Whether the start-up sequence is between its first and last step.
    bool isInitializing() const { return m_initializing; }
    bool isShuttingDown() const { return m_shutdownStarted; }
    bool preventsClose() const { return m_preventClose; }

    // The close sequence: un-maximise, shut down, then close the window.
    void onWindowClose();
    // Runs the shutdown steps in order, each in its own guard; `done` at the
    // end. Does nothing but call `done` once the phase is shutdown.
    void appShutdown(std::function<void()> done);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Step = std::function<void(std::function<void()> next)>;

    void initializeAppComponents();
    void startNdiStep(std::function<void(bool)> done);
    void startTexturesStep();
    void initTexturesStep(std::function<void(bool)> done);
    void afterTexturesStep(bool ok);
    void runGpuAndSettingsSteps();
    bool checkGpuStep();
    bool loadSettingsStep();
    // Closes the step's span; a failed step ends the start-up (false), a
    // passed one leaves its breadcrumb (true).
    bool endInitStep(bool ok, const char* breadcrumb, const char* category);
    // Runs `then` after the pause unless a shutdown began meanwhile.
    void pauseThen(std::function<void()> then);
    void runGuarded(const std::function<void()>& work);
    void finishInitialization(bool cancelled);
    void runShutdownSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t index, std::function<void()> done);
    void endProcess(const std::string& reason);

    UIStateNotifier& m_uiState;
    LifecycleServices m_services;
    Options m_options;
    AppRoot* m_root;
    bool m_preventClose = true;
    bool m_initScheduled = false;
    bool m_initializing = false;
    bool m_shutdownStarted = false;
    bool m_closing = false;
    bool m_ended = false;
    // The shutdown step that runs (from 1), for the line of a shutdown past its bound.
    std::size_t m_shutdownStep = 0;
    std::shared_ptr<PerformanceSpan> m_initTransaction;
    std::shared_ptr<PerformanceSpan> m_initSpan;
};

} // namespace qrw
