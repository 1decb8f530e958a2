// What one discovery update costs the UI thread with 100,000 sources listed:
// an update that adds one source, one that changes nothing, and a typed
// search letter that orders them all again.
#include "app/core/views/widget_test_support.h"

#include "source_selector_dialog.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qrw;

constexpr int kSources = 100'000;

// The values are the benchmark's argument and also index the labels below, so enum, labels and
// DenseRange must change together.
enum class Step { addOne, unchanged, typedLetter };

// Processor time of the calling thread only, so waits for a core do not count.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_SourceSelectorUpdate(benchmark::State& state)
{
    const auto step = static_cast<Step>(state.range(0));
    test::widgetApp();
    std::vector<std::string> names;
    for (int i = 0; i < kSources; ++i) {
        names.push_back("HOST-" + std::to_string(i) + " (Cam " + std::to_string(i % 7) + ")");
    }
    std::function<void()> onChange;
    SourceSelectorDialog::Sources sources;
    // Captured by reference, so a name added later is seen, but returned by value: each call
    // copies the whole list.
    sources.names = [&names] { return names; };
    // Keeps the dialog's change callback, so the benchmark can announce updates itself.
    sources.search = [&onChange](std::function<void()> change, std::function<void()>) { onChange = std::move(change); };
    SourceSelectorDialog dialog(
        std::move(sources), [](bool, std::optional<int>) {}, [] {});
    dialog.show();
    test::settle();
    // Hands over the full list before timing starts.
    onChange();
    test::settle();
    double threadTotal = 0;
    int letter = 0;
    for (auto _ : state) {
        if (step == Step::addOne) {
            // Added before the clock is read, so thread_ms leaves it out. The size makes each name
            // new: LATE-100000, then LATE-100001.
            names.push_back("LATE-" + std::to_string(names.size()));
        }
        const double start = threadSeconds();
        if (step == Step::typedLetter) {
            // The digit changes each time, cam 0 to cam 6 and round again, because setting an
            // unchanged text would signal no change.
            dialog.searchField().setText(QStringLiteral("cam %1").arg(letter++ % 7));
        } else {
            onChange();
        }
        test::settle();
        threadTotal += threadSeconds() - start;
    }
    state.counters["thread_ms"] = benchmark::Counter(threadTotal * 1e3 / static_cast<double>(state.iterations()));
    const char* labels[] = {"one source added", "nothing changed", "search letter typed"};
    state.SetLabel(labels[state.range(0)]);
}

} // namespace

BENCHMARK(BM_SourceSelectorUpdate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(10);
