// What the logs panel's rebuild costs the UI thread. It rebuilds the text
// of every kept entry on each log entry; the 600th entry since the last trim
// is the largest such rebuild (the logger trims to 500 after broadcasting
// it), the entry after it drops the trimmed 100 from the box, and the panel's
// first build puts the 599 entries a logger can hold between entries into an
// empty box. Shown and hidden panel.
#include "app/core/views/widget_test_support.h"

#include "app_logger.h"
#include "log_format.h"
#include "logs_panel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace {

using namespace qrw;

constexpr int kEntriesAtRebuild = 600;

enum class Step { entry600, entryAfterTrim, firstBuild };

// The UI thread's own processor time: on a machine shared by many builds the
// wall time also counts the waits for a core.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Messages of the lengths and colours the program logs, `count` in all.
void fill(AppLogger& logger, int count)
{
    for (int i = static_cast<int>(logger.totalCount()); i < count; ++i) {
        const auto level = static_cast<LogLevel>(i % 5);
        const auto category = static_cast<LogServices>(i % 10);
        std::string message = "Frame road step " + std::to_string(i) + ": received 1920 x 1080 UYVY at 59.94";
        if (i % 7 == 0) {
            message += "\n" + std::string(kAnsiRed) + "a coloured second line" + std::string(kAnsiReset);
        }
        logger.addEntry(message, category, nullptr, level);
    }
}

struct Fixture {
    explicit Fixture(bool shown) : shown(shown)
    {
        test::widgetApp();
        logger = std::make_unique<AppLogger>(events, "Quarvo 2.1.2-beta (bench)");
    }

    void buildPanel()
    {
        panel = std::make_unique<LogsPanel>(*logger, events, [] {});
        panel->resize(LogsPanel::panelWidth, 700);
        if (shown) {
            panel->show();
        }
        test::settle();
    }

    bool shown;
    AppEvents events;
    std::unique_ptr<AppLogger> logger;
    std::unique_ptr<LogsPanel> panel;
};

void BM_LogsPanelRebuild(benchmark::State& state)
{
    const auto step = static_cast<Step>(state.range(0));
    const bool shown = state.range(1) != 0;
    double threadTotal = 0;
    for (auto _ : state) {
        Fixture fixture(shown);
        // The entries before the panel, so setting up does not rebuild hundreds of times.
        fill(*fixture.logger, kEntriesAtRebuild - 1);
        if (step == Step::entryAfterTrim) {
            fixture.buildPanel();
            fixture.logger->addEntry("The 600th entry.", LogServices::main, nullptr, LogLevel::info);
        } else if (step == Step::entry600) {
            fixture.buildPanel();
        }
        const double threadStart = threadSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (step == Step::firstBuild) {
            fixture.buildPanel();
        } else {
            fixture.logger->addEntry("The entry that rebuilds.", LogServices::main, nullptr, LogLevel::warning);
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        threadTotal += threadSeconds() - threadStart;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    // Milliseconds of the UI thread's processor time per rebuild.
    state.counters["thread_ms"] = benchmark::Counter(threadTotal * 1e3 / static_cast<double>(state.iterations()));
    const char* names[] = {"600th entry", "entry after the trim", "first build of 599"};
    state.SetLabel(std::string(names[state.range(0)]) + (shown ? ", shown" : ", hidden"));
}

} // namespace

BENCHMARK(BM_LogsPanelRebuild)
    ->ArgsProduct({{static_cast<int>(Step::entry600), static_cast<int>(Step::entryAfterTrim)}, {1, 0}})
    ->Args({static_cast<int>(Step::firstBuild), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
