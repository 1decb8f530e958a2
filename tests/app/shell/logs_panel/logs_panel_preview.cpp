// Renders the logs panel with entries of every level and category into a
// PNG file to look at:
//   cd build/stage && QT_QPA_PLATFORM=offscreen ../tests/app/shell/logs_panel/quarvo_logs_panel_preview [folder]
#include "app_logger.h"
#include "log_format.h"
#include "logs_panel.h"
#include "app/core/views/preview_support.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace qrw;
    QApplication app(argc, argv);
    const QString folder = test::startPreview(argc, argv);

    AppEvents events;
    AppLogger logger(events, "Quarvo 2.1.2-beta");
    // Level and category run on the same counter. Since 10 is a multiple of 5, a category keeps
    // one level: category 7 comes at i = 7, 17, 27 with level 2 each time.
    for (int i = 0; i < 60; ++i) {
        std::string message = "Entry " + std::to_string(i);
        if (i % 6 == 0) {
            message += ": <b>markup</b> stays text, " + std::string(kAnsiRed) + "colour codes go"
                       + std::string(kAnsiReset) + ", and a long line wraps at the box's edge";
        }
        logger.addEntry(message, static_cast<LogServices>(i % 10), nullptr, static_cast<LogLevel>(i % 5));
    }
    LogsPanel panel(logger, events, [] {});
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.setStyleSheet(QStringLiteral("LogsPanel { background: #000; }"));
    panel.adjustSize();
    panel.show();
    // The picture is taken without entering the event loop, so pending layout and paint work has
    // to run here. Three rounds also cover work that one round posts for the next.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    const QString path = folder + QStringLiteral("/logs_panel.png");
    // A failed write ends with exit code 1, so a script that runs the preview notices it.
    if (!panel.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
