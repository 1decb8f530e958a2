/*
 * Takes the selected still through an export and reports the end of it in a message bar. The work
 * runs through callbacks: exportReferenceFrameToFile() gets the still and a path chooser, and
 * later hands back the written path or nothing. Because widgets can be destroyed in between, the
 * callbacks hold them through QPointer and test before use. A successful bar carries an action
 * that leads on to revealInExplorer(), which has one form for Windows and one built on D-Bus, both
 * falling back to opening the containing folder.
 */
#include "still_export_action.h"

#include "explorer_selection.h"
#include "message_bar_service.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#if defined(_WIN32)
#include <QProcess>
#include <QStandardPaths>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace qrw {

namespace {

const QColor kExportedColour{0x4C, 0xAF, 0x50};
const QColor kFailedColour{0xF4, 0x43, 0x36};
constexpr std::chrono::milliseconds kBarDuration{5000};
constexpr int kBarWidth = 400;
constexpr int kBarRadius = 8;

} // namespace

std::optional<QString> chooseExportPath(QWidget* parent)
{
    const QString path = QFileDialog::getSaveFileName(
        parent, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.bmp *.jpeg *.gif *.tiff *.tga)"));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

void exportSelectedStill(QWidget& host)
{
    // If the window is destroyed before the chooser runs, data() yields null and the dialog opens
    // without a parent.
    QPointer<QWidget> parent = host.window();
    exportSelectedStill(host, [parent] { return chooseExportPath(parent.data()); });
}

void exportSelectedStill(QWidget& host, const ExportPathChooser& choosePath)
{
    // The still is taken once, here: a selection that changes while the export runs does not
    // change which still was handed over.
    const StillEntryPtr selected = selectedStillState().read();
    if (!selected) {
        return;
    }
    QPointer<QWidget> view = &host;
    exportReferenceFrameToFile(selected, choosePath, [view](std::optional<QString> path) {
        if (view.isNull()) {
            return;
        }
        // The window is looked up when the export ends, so a host that has moved to another window
        // reports in its present one.
        QWidget& window = *view->window();
        MessageBarContent bar;
        bar.width = kBarWidth;
        bar.radius = kBarRadius;
        bar.duration = kBarDuration;
        if (!path) {
            bar.text = QStringLiteral("Error exporting frame");
            bar.background = kFailedColour;
        } else {
            bar.text = QStringLiteral("Frame exported to ") + *path;
            bar.background = kExportedColour;
            bar.actionLabel = QStringLiteral("Reveal in Explorer");
            QPointer<QWidget> target = &window;
            // The path is copied into the action because the callback's own argument is gone by
            // the time the button is pressed. The window may be gone too; the file is then still
            // revealed and only hiding the bar is skipped.
            bar.onAction = [target, shown = *path] {
                revealInExplorer(shown);
                if (!target.isNull()) {
                    MessageBarService::of(*target).hideCurrent();
                }
            };
        }
        MessageBarService::of(window).show(std::move(bar));
    });
}

#if defined(_WIN32)
void revealInExplorer(const QString& path)
{
    // Found on PATH rather than by CreateProcess, whose search starts in the
    // working folder. One argument, no shell, not waited for.
    const QString explorer = QStandardPaths::findExecutable(QStringLiteral("explorer"));
    // Both a missing program and a failed start fall through to the folder: for C:/shots/a.png
    // that opens C:/shots.
    if (!explorer.isEmpty() && QProcess::startDetached(explorer, {explorerSelectArgument(path, QDir::currentPath())})) {
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
#else
void revealInExplorer(const QString& path)
{
    // The path is handed over as a URL in one argument: no shell, no case change.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // send() queues the message without waiting for a reply, so the UI thread is not held up. The
    // folder is opened when there is no session bus or the message could not be queued.
    if (bus.isConnected() && bus.send(call)) {
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}
#endif

} // namespace qrw
