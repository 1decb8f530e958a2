// Each reader of outside input on a text of n elements of its own kind:
// colormap members, settings keys, metadata elements, still record members,
// message list items.

#include "colormap_reader.h"
#include "metadata_xml.h"
#include "metadata_xml_spans.h"
#include "metadata_state.h"
#include "metadata_xml_view.h"
#include "settings_file.h"
#include "still_file.h"
#include "still_gzip_codec.h"

#include "qrw_host_client/standard_method_codec.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <string>

namespace {

void scaled(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
}

std::string colormapText(std::int64_t members)
{
    std::string text = "{";
    for (std::int64_t i = 0; i < members; ++i) {
        text += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\":[1,2,3,4]";
    }
    return text + "}";
}

void BM_ColormapReader(benchmark::State& state)
{
    const std::string text = colormapText(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qrw::readColormap(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ColormapReader)->Apply(scaled);

// The defaults' file with n unknown keys in front of them.
void BM_SettingsReader(benchmark::State& state)
{
    const std::string defaults = qrw::SettingsFile::text(qrw::AppSettings{}, qrw::SettingsFile::Layout::compact);
    std::string text = "{";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += "\"unknown" + std::to_string(i) + "\":0,";
    }
    text += defaults.substr(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qrw::SettingsFile::parse(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SettingsReader)->Apply(scaled);

std::string metadataText(std::int64_t elements)
{
    std::string text = "<frame>";
    for (std::int64_t i = 0; i < elements; ++i) {
        text += "<tag k=\"" + std::to_string(i) + "\">v</tag>";
    }
    return text + "</frame>";
}

// What the metadata view does with one message: read it into its text.
void BM_MetadataXmlText(benchmark::State& state)
{
    const std::string text = metadataText(state.range(0));
    const qrw::TextStyle style = qrw::MetadataXmlView::baseStyle();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qrw::metadataXmlText(text, style, qrw::MetadataXmlView::shownBytesLimit));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MetadataXmlText)->Apply(scaled);

// One metadata message through the view until it shows, layout included:
// the largest one read on the UI thread (all of it UI-thread work), and a
// 5 MB one read on the pool (the UI thread copies it and lays out the text).
void BM_MetadataViewMessage(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::string text = metadataText(static_cast<std::int64_t>(bytes / 23));
    text.resize(bytes, ' ');
    qrw::MetadataState metadata;
    qrw::MetadataXmlView view(metadata);
    view.resize(400, qrw::MetadataXmlView::boxHeight);
    view.QWidget::show();
    for (auto _ : state) {
        const int shown = view.shownCount();
        qrw::onMetadataMessage(metadata, qrw::NdiMetadataMessage{text, 0});
        while (view.shownCount() == shown) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }
}
BENCHMARK(BM_MetadataViewMessage)
    ->Arg(qrw::MetadataXmlView::synchronousBytesLimit)
    ->Arg(5'000'000)
    ->Unit(benchmark::kMillisecond);

// A 2 x 2 still whose record carries n members of no meaning ahead of its
// keys (behind the size keys only the frame's strings fit).
void BM_StillFileReader(benchmark::State& state)
{
    std::string json = "{";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        json += "\"extra" + std::to_string(i) + "\":0,";
    }
    json += R"("width":2,"height":2,"format":2,"timestamp":1743761730000,)"
            R"("bytes":"ACVKb5S53gMoTXKXvOEGKw==","thumbnail":null})";
    const std::vector<std::uint8_t> file = qrw::stillGzipCodec::compress(json);
    if (!qrw::decodeReferenceFrameBytes(file, qrw::maxStillJsonBytes()).frame) {
        state.SkipWithError("the still does not read");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(qrw::decodeReferenceFrameBytes(file, qrw::maxStillJsonBytes()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(json.size()));
}
BENCHMARK(BM_StillFileReader)->Apply(scaled);

void BM_MethodCallDecode(benchmark::State& state)
{
    using namespace qrw::host;
    ValueList items;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        items.push_back(Value(std::string("item") + std::to_string(i)));
    }
    const std::vector<std::uint8_t> bytes =
        StandardMethodCodec::encodeMethodCall(MethodCall{"updateFrame", Value(std::move(items))});
    for (auto _ : state) {
        benchmark::DoNotOptimize(StandardMethodCodec::decodeMethodCall(bytes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MethodCallDecode)->Apply(scaled);

} // namespace

int main(int argc, char** argv)
{
    // The text styles ask for fonts, which need an application.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
