// Renders the root view with its title bar in each phase into PNG files, so
// the look (theme, fonts, icon glyphs) can be checked by eye.
#include "app_events.h"
#include "app_root.h"
#include "app_style.h"
#include "closable_panel.h"
#include "count_badge.h"
#include "font_registry.h"
#include "icon_action_button.h"
#include "option_dropdown.h"
#include "panel_decoration.h"
#include "ui_state_notifier.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cstdio>

namespace {

using namespace qrw;

// A panel of the shared views standing in for the main screen.
QWidget* sampleMainScreen(QWidget* parent)
{
    // The callbacks here do nothing, since the widgets are only drawn and never used.
    auto* screen = new QWidget(parent);
    auto* row = new QHBoxLayout(screen);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    for (const IconGlyph& glyph : {icons::video, icons::refreshSources, icons::fitWidth, icons::fitHeight,
                                   icons::namedFolder, icons::openFolder}) {
        // The glyph's name is passed with its length, so it need not end in a null character. Only
        // the video glyph matches the last comparison, so the picture shows one active button next
        // to five inactive ones.
        buttonRow->addWidget(new IconActionButton({.label = QString::fromUtf8(glyph.name.data(), glyph.name.size()),
                                                   .onPressed = [] {},
                                                   .icon = glyph,
                                                   .active = glyph.codePoint == icons::video.codePoint}));
    }
    buttonRow->addWidget(
        new CountBadge(new IconActionButton({.label = "Logs", .onPressed = [] {}, .icon = icons::help}), 3, true));
    buttonRow->addWidget(
        new OptionDropdown<int>({[](const int&) {}, 1, "Custom Filter", true, {{1, "BT.709"}, {2, "BT.2020"}}}));
    auto* mono = new QLabel("12:34:56.789  1920x1080 UYVY");
    mono->setFont(textMono().withSize(15).font());
    auto* column = new QVBoxLayout;
    column->addWidget(buttons);
    column->addWidget(mono);
    column->addStretch();
    auto* panelBody = new QLabel("Settings panel body text");
    panelBody->setFont(textBody().font());
    panelBody->setMinimumSize(260, 300);
    // The stretch of 1 hands spare width to the column, which keeps the panel at the right side.
    // addLayout also gives the column, created without a parent, its owner.
    row->addLayout(column, 1);
    row->addWidget(new ClosablePanel([] {}, panelBody, Qt::AlignTop | Qt::AlignRight));
    return screen;
}

// Pending events run first so that the latest state is laid out before the widget is grabbed. The
// folder must exist already, and a failed write is reported and returned as false.
bool save(QWidget& widget, const QString& path)
{
    QApplication::processEvents();
    const bool ok = widget.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The first argument names the output folder; without it the pictures go to window_preview
    // under the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window_preview");
    QDir().mkpath(folder);
    // Fonts are registered before any widget is built, so that text is measured and drawn with
    // them from the start.
    FontRegistry::registerFolder(FontRegistry::defaultFolder());

    AppEvents events;
    UIStateNotifier uiState(events);
    // Only the main screen is supplied, as no dialog is opened here.
    AppRoot root(uiState, {sampleMainScreen, {}, {}, {}});
    root.resize(1280, 720);
    root.show();

    bool ok = true;
    uiState.setStatusText("Checking GPU and Renderer...");
    // Unlike &&, the &= operator still evaluates the save after an earlier failure, so one
    // unwritable picture doesn't hold back the others.
    ok &= save(root, folder + "/loading.png");
    uiState.setStatusText("ERROR reading settings file: Value is not a string: 3\nYou might need to manually fix or "
                          "delete the settings file:\n/home/user/.config/Quarvo/config.json",
                          true);
    ok &= save(root, folder + "/loading_error.png");
    // Clears the error text before the main phase is drawn.
    uiState.setStatusText("");
    uiState.setAppState(AppState::main);
    root.titleBar().setStatusInputs({"Bars 1080p59.94", 1920, 1080, 59.94, 59.9, 9'800, 9'500});
    ok &= save(root, folder + "/main.png");
    uiState.setAppState(AppState::shutdown);
    uiState.setStatusText("Shutting down NDI®...");
    ok &= save(root, folder + "/shutdown.png");
    // The exit code is 1 if at least one picture failed.
    return ok ? 0 : 1;
}
