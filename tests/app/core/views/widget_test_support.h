#pragma once

#include "font_registry.h"
#include "support/test_application.h"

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
    static QApplication& app = []() -> QApplication& {
        QApplication& created = testApplication<QApplication>();
        FontRegistry::registerFolder(FontRegistry::defaultFolder());
        return created;
    }();
    return app;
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
