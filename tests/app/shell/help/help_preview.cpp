// Renders the help menu, the about dialog, the document dialogs and the
// keyboard shortcut overview over a window into PNG files, so their look can
// be checked by eye.
#include "app_theme.h"
#include "dialog_host.h"
#include "font_registry.h"
#include "help_button.h"
#include "help_dialogs.h"
#include "keyboard_shortcuts_dialog.h"
#include "markdown_doc_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using namespace qrw;

// Runs event processing by hand, since this program never enters app.exec(). processEvents() does
// not deliver DeferredDelete events, so those are sent explicitly first, and five rounds let
// events that post further events play out.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Settles before grabbing, so the picture shows the result of the last click, open or close. A
// failed write is printed and returned, not thrown.
bool save(QWidget& widget, const QString& path)
{
    settle();
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FontRegistry::registerFolder(FontRegistry::defaultFolder());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Gathered with &=, which still calls save() after a failure, so one unwritable picture costs
    // only the exit code and not the remaining pictures.
    bool ok = true;

    QWidget window;
    buildAppTheme().applyTo(window);
    // setStyleSheet() replaces the whole sheet, so the rule is appended to what the theme set.
    window.setStyleSheet(window.styleSheet() + "QWidget#root { background: #0a0a0a; }");
    window.setObjectName("root");
    window.resize(1280, 720);
    auto* host = new DialogHost(&window);
    auto* button = new HelpButton([host] { return host; }, 32, &window);
    button->move(1100, 0);
    window.show();
    host->raise();
    settle();

    button->click();
    ok &= save(window, folder + "/help_menu.png");
    button->dialogs().openAbout();
    ok &= save(window, folder + "/about.png");
    for (const auto& [kind, name] :
         {std::pair{MarkdownDocKind::changelog, "changelog"}, std::pair{MarkdownDocKind::privacyPolicy, "privacy"},
          std::pair{MarkdownDocKind::eula, "eula"}, std::pair{MarkdownDocKind::thirdPartyLicenses, "licenses"}}) {
        button->dialogs().openDocument(kind);
        auto* dialog = qobject_cast<MarkdownDocDialog*>(host->topContent());
        QElapsedTimer timer;
        timer.start();
        // Gives the text up to ten seconds to appear while events keep running; after that the
        // picture is taken as it stands.
        while (dialog && !dialog->hasText() && timer.elapsed() < 10'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ok &= save(window, folder + "/document_" + name + ".png");
        host->closeTop();
    }
    // The loop above closes only the documents, so anything opened earlier is cleared before the
    // shortcut pictures.
    while (host->count() > 0) {
        host->closeTop();
    }

    for (const int width : {1600, 1200}) {
        window.resize(width, 900);
        host->open(new KeyboardShortcutsDialog({}));
        ok &= save(window, folder + QStringLiteral("/shortcuts_%1.png").arg(width));
        host->closeTop();
    }
    return ok ? 0 : 1;
}
