// Renders the metadata panel for a running NDI source with a metadata text,
// and the timecode strip, into PNG files to look at:
//   cd build/stage && QT_QPA_PLATFORM=offscreen ../tests/app/views/metadata/quarvo_metadata_preview [folder]
#include "app_events.h"
#include "metadata_panel.h"
#include "metadata_state.h"
#include "timecode_strip_view.h"
#include "ui_state_notifier.h"
#include "app/core/views/preview_support.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

// Sets up fixed state, builds the widgets on it and saves one image of each. It never enters the
// event loop, so it ends by itself; the exit code is 1 if an image can't be written.
int main(int argc, char** argv)
{
    using namespace qrw;
    QApplication app(argc, argv);
    const QString folder = test::startPreview(argc, argv);

    // The state holders are declared before the widgets built on them, so they are destroyed after
    // them.
    StateHolder<std::optional<CaptureSource>> source{std::nullopt};
    StateHolder<SourceStats> stats;
    MetadataState metadata;
    const NDIlib_source_t entry{"STUDIO (Bars 1080p59.94)", "192.168.0.10:5961"};
    source.replace(CaptureSource{NdiSource::fromNative(&entry)});
    stats.replace(SourceStats{1920, 1080, 60000.0 / 1001.0, 0x59565955, 16.0 / 9.0});
    // The three literals join into one XML text with an escaped ampersand, attributes, an empty
    // element and text mixed with a nested element.
    onMetadataMessage(metadata, NdiMetadataMessage{R"(<ndi_product long_name="Bars &amp; tone" version="1.0">)"
                                                   R"(<tally on_program="true" on_preview="false"/>)"
                                                   R"(<note>a <b>note</b></note></ndi_product>)",
                                                   0});
    MetadataPanel panel({source, stats, metadata}, [] {});
    // Without this attribute a plain QWidget subclass doesn't paint the background set by its
    // style sheet.
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.setStyleSheet(QStringLiteral("MetadataPanel { background: #000; }"));

    AppEvents events;
    UIStateNotifier ui(events);
    ui.toggleTimecode(true);
    StateHolder<std::optional<NdiTimecode>> timecode{NdiTimecode{17'000'000'000'000'000}};
    // Both strips get the same timecode, so their images differ only by the signal state.
    StateHolder<SignalState> live{SignalState::live};
    StateHolder<SignalState> silent{SignalState::noSignal};
    TimecodeStripView strip(timecode, live, ui);
    TimecodeStripView staleStrip(timecode, silent, ui);
    for (TimecodeStripView* shown : {&strip, &staleStrip}) {
        // Qt fills the background from the palette's Window colour, which is why that role is set
        // to black.
        shown->setAutoFillBackground(true);
        QPalette black = shown->palette();
        black.setColor(QPalette::Window, Qt::black);
        shown->setPalette(black);
        shown->setMinimumWidth(600);
    }

    // The first pair is spelled out so that the list's element type can be deduced; the others
    // convert to it.
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&panel, "metadata_panel"},
                                {&strip, "timecode_strip"},
                                {&staleStrip, "timecode_strip_stale"}}) {
        widget->adjustSize();
        widget->show();
        // Handles the events that showing the widget has queued, before grab() renders it.
        QApplication::processEvents();
        const QString path = folder + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png");
        if (!widget->grab().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
