#pragma once

#include "known_folders.h"
#include "support/environment.h"
#include "support/test_application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace qrw::test {

// One application object for the whole test binary: ports and timers need
// its event loop. Kept for the life of the process.
inline QCoreApplication& testApp()
{
    return testApplication<QCoreApplication>();
}

// Runs the event loop until `done` holds or the time is up; gives `done()`.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    testApp();
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Points HOME and the XDG folders at a fresh temporary folder, so nothing a
// test does reaches the real home. Windows takes the known folders from the
// user's profile, not from these: there the folders are put in place.
class TemporaryHome {
public:
    TemporaryHome()
#if defined(_WIN32)
        : m_places(knownFolders::Places{m_dir.path() + "/Documents", m_dir.path() + "/config/Quarvo",
                                        m_dir.path() + "/data/Quarvo"})
#endif
    {
        const QByteArray root = m_dir.path().toUtf8();
        setEnvironment("HOME", root.constData());
        setEnvironment("XDG_CONFIG_HOME", (root + "/config").constData());
        setEnvironment("XDG_DATA_HOME", (root + "/data").constData());
        setEnvironment("XDG_DOCUMENTS_DIR", (root + "/Documents").constData());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
#if defined(_WIN32)
    knownFolders::ScopedPlaces m_places;
#endif
};

} // namespace qrw::test
