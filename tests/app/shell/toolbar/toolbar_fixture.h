/*
 * Sets up a toolbar with its window, state holders, logger and message bars, so that tests can
 * press buttons and see the effects. Calls out of the toolbar end in counters and lists kept here,
 * and changes of state go to real holders that tests can read or alter directly. Bar timing and
 * the logger's clock are under the test's control. Members are declared in the order they depend
 * on each other, and that order has to be kept.
 */
#pragma once

#include "app_events.h"
#include "app_logger.h"
#include "app_settings_notifier.h"
#include "mask_state.h"
#include "message_bar_service.h"
#include "overlay_state.h"
#include "still_capture_state.h"
#include "toolbar.h"
#include "ui_state_notifier.h"
#include "count_badge.h"
#include "app/core/views/widget_test_support.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qrw::test {

// Ends a bar only when the test says so, and keeps the durations asked for.
class ManualBarTimer : public MessageBarTimer {
public:
    void start(std::chrono::milliseconds duration, std::function<void()> timeout) override
    {
        durations.push_back(duration);
        m_timeout = std::move(timeout);
    }
    void stop() override { m_timeout = {}; }
    bool running() const { return static_cast<bool>(m_timeout); }
    void fire()
    {
        // The callback is taken out before it runs, because it may start the timer again for the
        // next bar. Clearing it afterwards would wipe out that new start. Without a running timer
        // nothing happens.
        if (auto timeout = std::exchange(m_timeout, {})) {
            timeout();
        }
    }

    std::vector<std::chrono::milliseconds> durations;

private:
    std::function<void()> m_timeout;
};

// A toolbar in a window of its own over state holders of its own.
class ToolbarFixture {
public:
    struct Sent {
        MaskRect rect;
        bool active;
    };

    ToolbarFixture() : m_uiState(m_events), m_logger(m_events, "first entry", [this] { return m_logNow; })
    {
        m_window.resize(1280, 720);
        auto timer = std::make_unique<ManualBarTimer>();
        // The pointer is taken before ownership moves to the service, and may be used only as long
        // as the service keeps the timer.
        m_timer = timer.get();
        m_bars = new MessageBarService(m_window, std::move(timer));
        m_renders = m_events.renderParametersChanged.subscribe([this](const NoArgs&) { ++m_renderEvents; });
        m_toolbar = new Toolbar([this] { ++m_selectCalls; }, [this] { ++m_captureCalls; }, services(), &m_window);
        m_toolbar->move(10, 10);
        m_window.show();
        settle();
    }

    // The toolbar goes first, while everything its services refer to still exists. A test that
    // deleted it earlier must have set the pointer to null.
    ~ToolbarFixture()
    {
        m_events.renderParametersChanged.unsubscribe(m_renders);
        delete m_toolbar;
    }

    // The callbacks capture this fixture, so a toolbar built from them must not outlive it.
    ToolbarServices services()
    {
        return {m_uiState,
                m_settings,
                m_overlay,
                m_mask,
                m_stills,
                m_events,
                m_logger,
                [this](const MaskRect& rect, bool active) {
                    m_sent.push_back({rect, active});
                },
                [this](int slot) { return slot == 0   ? m_slot0
                                          : slot == 1 ? m_slot1
                                                      : std::nullopt; },
                [this] {
                    ++m_fullscreenCalls;
                    m_uiState.toggleFullscreen();
                }};
    }

    void click(ToolbarButton which)
    {
        m_toolbar->button(which).click();
        settle();
    }

    // Widgets need the application first.
    struct App {
        // As the first member this runs before the window below is constructed.
        App() { widgetApp(); }
    } m_app;
    AppEvents m_events;
    UIStateNotifier m_uiState;
    AppSettingsNotifier m_settings;
    OverlayState m_overlay;
    MaskState m_mask;
    StillCaptureState m_stills;
    // The logger's clock: a test moves it past a run of repeated errors.
    LogClock::time_point m_logNow = LogClock::now();
    AppLogger m_logger;
    std::optional<std::pair<double, double>> m_slot0;
    std::optional<std::pair<double, double>> m_slot1;
    std::vector<Sent> m_sent;
    int m_renderEvents = 0;
    int m_selectCalls = 0;
    int m_captureCalls = 0;
    int m_fullscreenCalls = 0;
    HandlerId m_renders = 0;
    QWidget m_window;
    ManualBarTimer* m_timer = nullptr;
    MessageBarService* m_bars = nullptr;
    Toolbar* m_toolbar = nullptr;
};

} // namespace qrw::test
