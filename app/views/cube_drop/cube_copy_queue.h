#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <utility>

namespace qrw {

// Copies the cube files of one drop after another on a background thread,
// in the order the drops came, so that a large file never holds the window
// and a file dropped twice finds the first copy in place. A failure is
// logged (gfx) on the thread the queue lives on, the UI thread; the copies
// themselves touch only the files.
class CubeCopyQueue : public QObject {
    Q_OBJECT
public:
    explicit CubeCopyQueue(QObject* parent = nullptr) : QObject(parent) {}

    // Copies `files` into `folder` once the drops before have been copied.
    void add(QStringList files, QString folder);
    bool isIdle() const { return !m_running && m_waiting.empty(); }

signals:
    // One drop's copies have ended; the targets written.
    void copied(const QStringList& written);

private:
    void startNext();

    std::deque<std::pair<QStringList, QString>> m_waiting;
    bool m_running = false;
};

} // namespace qrw
