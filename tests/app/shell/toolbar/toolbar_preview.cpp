// Renders the toolbar expanded, collapsed, with overlay and mask on, and with
// an error notice, into PNG files.
#include "app_root.h"
#include "crash_reporter.h"
#include "recording_crash_reporter.h"
#include "toolbar_fixture.h"

#include <QDir>
#include <QPainter>

#include <cstdio>

using namespace qrw;

namespace {

// Paints only the window's children over a fixed backdrop, so translucent parts of the toolbar
// show against a known colour. Events are settled first so that pending layout is in the picture.
void save(QWidget& window, const QString& folder, const QString& name)
{
    test::settle();
    QImage shot(window.size(), QImage::Format_ARGB32);
    shot.fill(QColor(0x30, 0x40, 0x50));
    QPainter painter(&shot);
    window.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString path = QDir(folder).filePath(name);
    shot.save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    test::widgetApp();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    test::ToolbarFixture f;
    f.m_window.resize(1000, 300);
    // As in the application: the window holds the focus, no button.
    f.m_window.setFocusPolicy(Qt::StrongFocus);
    f.m_window.setFocus();
    f.m_settings.update([](AppSettings& s) { s.colorFilterEnabled = true; });
    save(f.m_window, folder, "toolbar_expanded.png");

    f.m_uiState.toggleToolbar(false);
    // Jumps to the end of the animation, so the picture shows the finished state without waiting.
    f.m_toolbar->widthAnimation().setCurrentTime(Toolbar::kCollapseDuration.count());
    save(f.m_window, folder, "toolbar_collapsed.png");

    f.m_uiState.toggleToolbar(true);
    f.m_toolbar->widthAnimation().setCurrentTime(Toolbar::kCollapseDuration.count());
    f.m_overlay.setActive(true);
    f.m_mask.toggleActive();
    f.m_stills.setBusy(true);
    f.m_uiState.toggleTimecode(true);
    f.m_logger.addEntry("fatal", LogServices::main, nullptr, LogLevel::fatal);
    // Ends any bar the fatal entry brought up, which keeps it out of this picture. With no bar on
    // show the call does nothing.
    f.m_timer->fire();
    f.m_window.resize(1300, 300);
    save(f.m_window, folder, "toolbar_overlay_on.png");

    f.m_logger.addEntry("Failed to render frame: the OpenCL device was lost (CL_OUT_OF_RESOURCES)", LogServices::main,
                        nullptr, LogLevel::error);
    save(f.m_window, folder, "toolbar_error_notice.png");
    // A long format name without spaces, broken inside the word.
    f.m_timer->fire();
    f.m_logger.addEntry(
        "Video worker: unsupported pixel format: NDIlib_FourCC_video_type_e.NDIlib_FourCC_video_type_I420, "
        "NDIlib_FourCC_video_type_e.NDIlib_FourCC_type_I420",
        LogServices::main, nullptr, LogLevel::error);
    save(f.m_window, folder, "toolbar_error_notice_long.png");

    // The same in the themed root view, the notice inside the main screen.
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    AppRoot::Parts parts;
    parts.mainScreen = [&f](QWidget* parent) {
        auto* screen = new QWidget(parent);
        ToolbarServices services = f.services();
        // Sends the notices to this screen instead of the fixture's own window.
        services.noticeHost = screen;
        auto* toolbar = new Toolbar({}, {}, std::move(services), screen);
        toolbar->move(8, 8);
        return screen;
    };
    // Declared after the fixture, so the root and the toolbar inside it are destroyed while the
    // shared state still exists.
    AppRoot root(f.m_uiState, std::move(parts));
    root.resize(1280, 400);
    f.m_uiState.setAppState(AppState::main);
    root.show();
    // The second toolbar has to be up before the error is logged, or its notice could be missed.
    test::settle();
    f.m_logger.addEntry("<b>Not markup</b>: the NDI source \"Studio 1\" stopped sending frames", LogServices::main,
                        nullptr, LogLevel::error);
    save(root, folder, "toolbar_in_root.png");
    return 0;
}
