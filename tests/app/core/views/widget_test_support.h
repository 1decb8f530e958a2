#pragma once

#include "font_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <functional>

namespace qrw::test {

// One widget application for the whole test binary, with the installation's
// fonts registered (the tests run in the installation folder).
inline QApplication& widgetApp()
{
    static int argc = 1;
    static char name[] = "quarvo_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        FontRegistry::registerFolder(FontRegistry::defaultFolder());
        return created;
    }();
    return *app;
}

// Runs posted events and deferred deletes.
inline void settle()
{
    widgetApp();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace qrw::test
