/*
 * Starts the application, runs its event loop and takes it down again. runApp sets the working
 * folder, starts the logger, checks the installed files, starts the capture services, wires the
 * window and shows it; a failed check or a std::exception on the way ends in endFailedStart and
 * exit code 1. prepareMainWindow builds the host channel, the source opener, the settings saver
 * and the factories for the screens, and RunningApp owns what must be released in order. Screens
 * reach the window through a shared slot that stays null until the window has been built.
 */
#include "app_entry.h"

#include "app_logger.h"
#include "capture_sources.h"
#include "color_filter_menu.h"
#include "colormap_start.h"
#include "colormap_state.h"
#include "cube_drop_overlay.h"
#include "cube_file_import.h"
#include "crash_report_setup.h"
#include "crash_reporter.h"
#include "fatal_crash_note.h"
#include "font_registry.h"
#include "gpu_device_dialog.h"
#include "help_button.h"
#include "keyboard_shortcuts_dialog.h"
#include "large_blocks.h"
#include "lifecycle_services.h"
#include "one_shot_job.h"
#include "live_road_state.h"
#include "local_crash_reporter.h"
#include "logs_panel.h"
#include "main_screen.h"
#include "main_window_manager.h"
#include "mask_for_opener.h"
#include "mask_state.h"
#include "metadata_panel.h"
#include "metadata_state.h"
#include "native_buffer.h"
#include "ndi_service.h"
#include "picture_view.h"
#include "process_end.h"
#include "renderer_service.h"
#include "shortcut_actions.h"
#include "settings_file.h"
#include "settings_loading.h"
#include "settings_panel.h"
#include "settings_saver.h"
#include "source_selector_factory.h"
#include "square_scope_panel.h"
#include "still_capture_state.h"
#include "stills_browser.h"
#include "signal_watch.h"
#include "texture_registry.h"
#include "timecode_strip_view.h"
#include "toolbar.h"
#include "ui_state_notifier.h"
#include "update_state.h"
#include "waveform_slot.h"

#include <qrw_host/host.h>
#include <qrw_host/plugin_registrant.h>
#include <qrw_host_client/binary_messenger.h>
#include <qrw_host_client/method_channel.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace qrw {

namespace {

void startCaptureServices()
{
    // The order matters: the renderer lists its GPUs before NDI starts (in
    // the window's start-up sequence, off the UI thread).
    (void)RendererService::instance();
    (void)NdiService::instance();
}

// Writes what the failed start logged, the fatal entry included, to the log
// file before the process ends.
void endFailedStart(AppLogger& logger)
{
    // The log file is opened from the event loop.
    QCoreApplication::processEvents();
    logger.setWriteToFile(true);
    logInfo("Exiting...");
    QEventLoop loop;
    bool finished = false;
    logger.shutdown([&] {
        finished = true;
        loop.quit();
    });
    // shutdown may call back before it returns. quit has no effect on a loop that is not running
    // yet, so exec after that would wait for good; the flag skips it.
    if (!finished) {
        loop.exec();
    }
}

LifecycleServices standardServices(host::MethodChannel& channel, host::Host& host)
{
    LifecycleServices services;
    // Keeps references to the channel and the host, so both must outlive the window that is given
    // these services. The flag in the first callback is dropped: either value goes on to done.
    services.registerTextures = [&channel, &host](LifecycleServices::Done done, LifecycleServices::Failed failed) {
        TextureRegistry::registerAll(
            channel, &host, [done](bool) { done(); }, failed);
    };
    services.isRendererInitialized = [] { return RendererService::instance().isRendererInitialized(); };
    services.startNdi = [](LifecycleServices::Waiting waiting, LifecycleServices::Done done,
                           LifecycleServices::Failed failed) {
        NdiService::instance().start(std::move(waiting), [done = std::move(done), failed = std::move(failed)](
                                                             const std::optional<std::string>& error) {
            if (error) {
                failed(*error);
            } else {
                done();
            }
        });
    };
    services.readSettings = [] {
        readSettingsFile(SettingsFile::standard(), appSettingsHolder(), RendererService::instance(),
                         AppLogger::instance());
    };
    services.settingsPath = [] { return SettingsFile::standard().path(); };
    services.disposeNdi = [](LifecycleServices::Done done) { NdiService::instance().dispose(done); };
    services.unregisterTextures = [](LifecycleServices::Done done) {
        // done is called on both branches: without a registry there is nothing to unregister, and
        // the caller still gets its answer.
        if (TextureRegistry* registry = TextureRegistry::instance()) {
            registry->unregisterAll(done);
        } else {
            done();
        }
    };
    // Still renders, thumbnails and export conversions use the renderer until they end.
    services.waitForBackgroundJobs = [](LifecycleServices::Done done) { whenOneShotJobsEnded(std::move(done)); };
    services.disposeRenderer = [] { RendererService::instance().dispose(); };
    services.shutdownLogger = [](LifecycleServices::Done done) { shutdownLogger(done); };
    return services;
}

// The window and everything it talks to, torn down in reverse order.
struct RunningApp {
    std::unique_ptr<host::Host> host;
    std::unique_ptr<host::BinaryMessenger> messenger;
    std::unique_ptr<host::MethodChannel> channel;
    // Not reset in the destructor's body, so it is destroyed after it, when the window, the opener
    // and the host are gone.
    std::unique_ptr<SettingsSaver> saver;
    std::unique_ptr<SourceOpener> opener;
    std::unique_ptr<MainWindowManager> window;
    std::vector<StateWatch> statusWatches;
    // Empty until the last line of prepareMainWindow, so a start that failed earlier has nothing
    // to unlisten.
    std::optional<HandlerId> statisticsListener;

    ~RunningApp()
    {
        // The watches and the listener call into the title bar through a raw pointer, so they end
        // before the window it belongs to.
        statusWatches.clear();
        if (statisticsListener) {
            frameStatisticsProvider().unlisten(*statisticsListener);
        }
        // The window goes before what it was handed: the opener for its source selector, the
        // channel and the host for its services. Channel, messenger and host then go in the
        // reverse of their making. Resetting a pointer that a failed start left empty does
        // nothing.
        window.reset();
        opener.reset();
        channel.reset();
        messenger.reset();
        host.reset();
    }
};

SettingsPanelHooks standardSettingsPanelHooks(const std::shared_ptr<MainWindowManager*>& window, NdiService& ndi)
{
    SettingsPanelHooks hooks;
    // The window slot is read when the hook runs, not when it is made, so a hook made before the
    // window exists does nothing until then and works afterwards.
    hooks.openGpuDialog = [window, &ndi] {
        if (*window) {
            openGpuDeviceDialog((*window)->appRoot().dialogHost(),
                                {GpuDevicesProvider::instance(), appSettingsHolder(), MaskState::instance(),
                                 ColormapState::instance(),
                                 standardRenderParameterSends(RendererService::instance(), ndi)});
        }
    };
    hooks.openShortcutOverview = [window] {
        if (*window) {
            (*window)->appRoot().openShortcutOverview();
        }
    };
    hooks.broadcastColorSpace = [&ndi](qrw_rocl_colorspace_e colorSpace) {
        broadcastColorSpaceOverride(ndi, colorSpace);
    };
    hooks.setLogFileOutput = [](bool on) { AppLogger::instance().setWriteToFile(on); };
    // The colormaps folder is watched while the panel lives.
    hooks.start = [](QObject* owner) {
        (void)initColormaps(owner, appSettingsHolder(), ColormapState::instance(), crashReporter());
    };
    return hooks;
}

// The order of the steps matters: later parts are built from earlier ones, and closures that need
// the window get the slot instead, filled once the window exists. A throw leaves running half
// filled, which its destructor allows for.
void prepareMainWindow(RunningApp& running)
{
    running.host = std::make_unique<host::Host>();
    host::PluginRegistrant::registerAll(*running.host, {"pixel_surface"});
    running.messenger = std::make_unique<host::BinaryMessenger>(running.host->messenger());
    running.channel = std::make_unique<host::MethodChannel>(*running.messenger, "pixel_surface");

    NdiService& ndi = NdiService::instance();
    // A worker left inside the driver at shutdown: the process ends before the driver's teardown.
    ndi.setStrandedWorkerHandler([] { endProcessNow(AppLogger::instance()); });
    // With a registry the buffer goes on to updateFrame; without one nobody takes it, so it is
    // released here instead of leaking frame after frame.
    ndi.setSlotUpdate([](int slot, std::uint8_t* buffer, std::int32_t width, std::int32_t height) {
        if (TextureRegistry* registry = TextureRegistry::instance()) {
            registry->updateFrame(slot, buffer, width, height);
        } else {
            releaseNativeBuffer(buffer);
        }
    });
    // A newly opened source starts with the mask the picture view holds.
    running.opener = std::make_unique<SourceOpener>(
        ndi, [] { return currentMaskForOpener(); },
        [](const NdiMetadataMessage& message) { onMetadataMessage(message); });
    running.opener->setClearLiveImages([] {
        if (TextureRegistry* registry = TextureRegistry::instance()) {
            registry->clearLiveImages();
        }
    });

    FontRegistry::registerFolder(FontRegistry::defaultFolder());
    // What a killed run's cube copies left; the settings and stills folders
    // are swept where they are first opened.
    removeStaleCubeTemporaries(lutFolder());
    // Armed while this function still owns it: the install below takes the pointer away.
    auto reporter = std::make_unique<LocalCrashReporter>(configureCrashReporter());
    reporter->armFatalCrashNote();
    installCrashReporter(std::move(reporter));
    running.saver = std::make_unique<SettingsSaver>(SettingsFile::standard(), logSaveFailure(AppLogger::instance()));
    // Set once the saver and the reporter are both in place, as the hook is built from them.
    appSettingsHolder().setSaveHook(settingsSaveHook(*running.saver, crashReporter()));

    // The screens are built before the window exists; they find it here.
    auto window = std::make_shared<MainWindowManager*>(nullptr);
    AppRoot::Parts parts;
    // The closures copy the shared pointer to the slot, not the window pointer inside it, so they
    // see the window as soon as it is filled in.
    parts.mainScreen = [window, &ndi](QWidget* parent) -> QWidget* {
        MainScreenViews views;
        views.picture = [](QWidget* at) { return new PictureView({}, at); };
        views.waveformSlot = [](int slot, QWidget* at) { return new WaveformSlot(slot, at); };
        views.squareScope = [](QWidget* at) { return new SquareScopePanel(at); };
        views.toolbar = [window, &ndi](QWidget* at) {
            ToolbarServices services = standardToolbarServices(ndi);
            // The error notices float over the main screen, under its dialogs.
            services.noticeHost = at;
            return new Toolbar(
                [window] {
                    if (*window) {
                        (*window)->appRoot().openSourceSelector();
                    }
                },
                [] { StillCaptureState::instance().captureStill(); }, std::move(services), at);
        };
        views.metadataPanel = [](QWidget* at) -> QWidget* {
            return new MetadataPanel(
                {currentSourceProvider(), sourceStatsProvider(), metadataState()},
                [] { uiStateHolder().toggleMetadata(false); }, at);
        };
        views.timecode = [](QWidget* at) {
            return new TimecodeStripView(timecodeProvider(), signalStateProvider(), uiStateHolder(), at);
        };
        views.logsPanel = [](QWidget* at) {
            return new LogsPanel(
                AppLogger::instance(), AppEvents::instance(), [] { uiStateHolder().toggleLogs(false); }, at);
        };
        views.cubeDropOverlay = [window](QWidget* at) {
            // Static, so that the reference passed to the overlay outlasts this call.
            static StateHolder<CubeDropFlags> unrooted;
            return buildCubeDropOverlay(*window ? (*window)->appRoot().cubeDropFlags() : unrooted, at);
        };
        views.colorFilterMenu = [](QWidget* at) -> QWidget* {
            return new ColorFilterMenu(appSettingsHolder(), uiStateHolder(), at);
        };
        views.settingsPanel = [window, &ndi](QWidget* at) -> QWidget* {
            return new SettingsPanel(appSettingsHolder(), uiStateHolder(), standardSettingsPanelHooks(window, ndi), at);
        };
        views.stillsBrowser = [](QWidget* at) { return new StillsBrowser(StillsBrowser::standardServices(), at); };
        return new MainScreen(uiStateHolder(), appSettingsHolder(), std::move(views), parent);
    };
    parts.sourceSelector = sourceSelectorFactory(ndi, *running.opener);
    parts.shortcutOverview = [](std::function<void()> close) -> QWidget* {
        return new KeyboardShortcutsDialog(std::move(close));
    };
    // The check starts with the title bar that shows its answer.
    parts.titleBar.updates = &UpdateState::instance();
    // The dialog host is fetched at the time of the call; a null answer means there is no window
    // yet.
    parts.titleBar.helpButton = [window](QWidget* parent) -> QWidget* {
        return new HelpButton(
            [window]() -> DialogHost* { return *window ? &(*window)->appRoot().dialogHost() : nullptr; },
            TitleBar::barHeight, parent);
    };
    // The slot is still null while this constructor runs and is filled right after it, so a part
    // made inside the constructor finds no window.
    running.window = std::make_unique<MainWindowManager>(
        uiStateHolder(), standardServices(*running.channel, *running.host), std::move(parts));
    *window = running.window.get();
    running.window->appRoot().buildShortcutActions(standardShortcutServices(ndi));
    // No null check, unlike the closures above: this one is set after the slot has been filled.
    running.opener->setRebuild([window] { (*window)->update(); });

    // The title bar follows the running source and its statistics.
    TitleBar* titleBar = &running.window->appRoot().titleBar();
    // Reads the providers afresh instead of taking the value that changed, so one function serves
    // both watches and the statistics listener, and the title bar gets a full set of inputs each
    // time.
    const auto refreshStatus = [titleBar] {
        SourceStatusInputs inputs;
        if (const auto& source = currentSourceProvider().read()) {
            inputs.sourceName = captureSourceName(*source);
        }
        const SourceStats& stats = sourceStatsProvider().read();
        inputs.frameWidth = stats.width;
        inputs.frameHeight = stats.height;
        inputs.frameRate = stats.frameRate;
        const FrameStatistics& frames = frameStatisticsProvider();
        inputs.fps = shownFrameRateProvider().fps();
        inputs.lastLatencyMicros = frames.lastLatency().count();
        inputs.meanLatencyMicros = frames.meanLatency();
        titleBar->setStatusInputs(inputs);
    };
    running.statusWatches.push_back(currentSourceProvider().watch([refreshStatus](const auto&) { refreshStatus(); }));
    running.statusWatches.push_back(sourceStatsProvider().watch([refreshStatus](const auto&) { refreshStatus(); }));
    running.statisticsListener = frameStatisticsProvider().listen(refreshStatus);
}

} // namespace

std::string startErrorText(const std::string& error)
{
    return "Quarvo could not start:\n" + error;
}

void showStartFailureMessageBox(const std::string& text, int style)
{
    // kStartFailureBoxStyle gives the critical icon, another style none. The caption is read as
    // Latin-1 but the text as UTF-8, so non-ASCII letters in an error text must arrive in UTF-8.
    QMessageBox box(style == kStartFailureBoxStyle ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromLatin1(kStartFailureCaption), QString::fromStdString(text), QMessageBox::Ok);
    // Paths and error texts come from outside: never markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks in an event loop of its own until the box is closed.
    box.exec();
}

// Returns 1 when the start fails, else the event loop's exit code. An option left empty takes the
// standard value: the program's own folder, the message box, the build's digests, the standard
// capture services.
int runApp(QApplication& app, AppEntryOptions options)
{
    mapLargeBlocksApart();
    // Every "bin/" path is the installation's, wherever the program was started from.
    QDir::setCurrent(options.installFolder ? *options.installFolder : QCoreApplication::applicationDirPath());
    const StartFailureBox showBox = options.showBox ? options.showBox : StartFailureBox(&showStartFailureMessageBox);
    AppLogger& logger = startLogger();
    fatalCrashNote::install();
    // Declared outside the try, so after a throw what was built stays alive through the message
    // box and the closing of the log, and is torn down on return. After a normal run that happens
    // once exec has returned, while the caller's QApplication still exists.
    RunningApp running;
    try {
        const InstallFileDigests digests = options.digests ? *options.digests : BuildInfo::current().installFileDigests;
        // Comes before the capture services and the window, so a failed check has neither to take
        // down. No box is shown in this branch, as the check is given showBox itself.
        if (!verifyInstallFiles(logger, digests, QDir::currentPath(), showBox)) {
            endFailedStart(logger);
            return 1;
        }
        if (options.startCaptureServices) {
            options.startCaptureServices();
        } else {
            startCaptureServices();
        }
        prepareMainWindow(running);
    } catch (const std::exception& e) {
        // Logged first: the box holds this thread until it is closed, and endFailedStart then gets
        // the entry into the file.
        logFatal(logger, "Failed to start Quarvo.", LogServices::main, &e);
        showBox(startErrorText(e.what()), kStartFailureBoxStyle);
        endFailedStart(logger);
        return 1;
    }
    running.window->show();
    running.window->activateWindow();
    return app.exec();
}

} // namespace qrw
