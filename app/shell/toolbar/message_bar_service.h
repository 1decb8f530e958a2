#pragma once

#include "message_bar.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qrw {

// Ends the bar that shows after its duration; a test drives its own.
class MessageBarTimer {
public:
    virtual ~MessageBarTimer() = default;
    // Replaces any running wait.
    virtual void start(std::chrono::milliseconds duration, std::function<void()> timeout) = 0;
    virtual void stop() = 0;
};

// The message bars of one view (the window): one bar at a time at the
// bottom centre of that view, over its other children; a bar that arrives
// meanwhile waits. The queue is bounded and a text that is already showing or
// waiting is not queued again, so an error that repeats at frame rate makes
// one bar, not hours of them. Owned by that view. UI thread.
class MessageBarService : public QObject {
    Q_OBJECT
public:
    // Waiting bars beyond the one shown; when full, the oldest waiting bar is
    // dropped: the newest tells what happens now, and every error stays in
    // the logs behind "Open Logs".
    static constexpr std::size_t kMaxWaiting = 5;
    static constexpr int kBottomMargin = 10;

    // A QTimer unless given.
    explicit MessageBarService(QWidget& host, std::unique_ptr<MessageBarTimer> timer = {});
    ~MessageBarService() override;

    // The host's service, created on first use.
    static MessageBarService& of(QWidget& host);

    void show(MessageBarContent content);
    // Hides the bar that is showing; the next waiting one follows at once.
    void hideCurrent();

    // The bar that shows now, or null.
    MessageBar* current() const { return m_bar; }
    QString currentText() const;
    std::vector<QString> waitingTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNext();
    void place();

    QWidget& m_host;
    std::unique_ptr<MessageBarTimer> m_timer;
    std::deque<MessageBarContent> m_waiting;
    MessageBarContent m_shown;
    QPointer<MessageBar> m_bar;
};

} // namespace qrw
