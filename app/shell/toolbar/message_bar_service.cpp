/*
 * Shows message bars on a host widget one at a time and queues the rest. A message enters through
 * show, showNext turns the front of the queue into a bar and starts the timer, and the timeout,
 * the close icon and the action button all end in hideCurrent, which moves on to the next. A null
 * m_bar means that nothing is on screen, and the host's events keep the bar placed and on top.
 */
#include "message_bar_service.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace qrw {

namespace {

class QtMessageBarTimer : public MessageBarTimer {
public:
    QtMessageBarTimer() { m_timer.setSingleShot(true); }

    void start(std::chrono::milliseconds duration, std::function<void()> timeout) override
    {
        // Drops the callback of the previous start, which would otherwise run as well. A start can
        // come from inside a running timeout, when hideCurrent shows the next bar.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, [timeout = std::move(timeout)] { timeout(); });
        m_timer.start(duration);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

// The host is the QObject parent, so it deletes the service, and of() can find it again among the
// direct children.
MessageBarService::MessageBarService(QWidget& host, std::unique_ptr<MessageBarTimer> timer)
    : QObject(&host), m_host(host), m_timer(timer ? std::move(timer) : std::make_unique<QtMessageBarTimer>())
{
    host.installEventFilter(this);
}

MessageBarService::~MessageBarService()
{
    m_timer->stop();
}

MessageBarService& MessageBarService::of(QWidget& host)
{
    if (auto* existing = host.findChild<MessageBarService*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new MessageBarService(host);
}

void MessageBarService::show(MessageBarContent content)
{
    const auto sameText = [&content](const MessageBarContent& other) { return other.text == content.text; };
    // Only the text is compared: a repeat is dropped even if its action, colour or duration
    // differs.
    if ((m_bar && sameText(m_shown)) || std::any_of(m_waiting.begin(), m_waiting.end(), sameText)) {
        return;
    }
    // When the queue is full the oldest waiting message gives way to the new one; the bar on
    // screen is not counted.
    if (m_waiting.size() == kMaxWaiting) {
        m_waiting.pop_front();
    }
    m_waiting.push_back(std::move(content));
    if (!m_bar) {
        showNext();
    }
}

void MessageBarService::hideCurrent()
{
    if (!m_bar) {
        return;
    }
    m_timer->stop();
    MessageBar* bar = m_bar;
    // Cleared before showNext, which sets it to the new bar.
    m_bar = nullptr;
    bar->hide();
    // Deletion is deferred because this can run inside a click handler of the bar itself.
    bar->deleteLater();
    showNext();
}

QString MessageBarService::currentText() const
{
    return m_bar ? m_bar->text() : QString();
}

std::vector<QString> MessageBarService::waitingTexts() const
{
    std::vector<QString> texts;
    for (const MessageBarContent& content : m_waiting) {
        texts.push_back(content.text);
    }
    return texts;
}

void MessageBarService::showNext()
{
    if (m_waiting.empty()) {
        return;
    }
    m_shown = std::move(m_waiting.front());
    m_waiting.pop_front();
    // The press hides the bar after its action, as the close icon does.
    const std::function<void()> action = m_shown.onAction;
    // While the bar is being constructed m_bar is still null, so the event filter ignores the
    // ChildAdded event for the bar itself.
    m_bar = new MessageBar(
        m_shown,
        [this, action] {
            if (action) {
                action();
            }
            hideCurrent();
        },
        [this] { hideCurrent(); }, &m_host);
    // The bar fixed its size in its constructor, so it can be placed before it is shown and does
    // not jump.
    place();
    m_bar->show();
    m_bar->raise();
    m_timer->start(m_shown.duration, [this] { hideCurrent(); });
}

void MessageBarService::place()
{
    if (!m_bar) {
        return;
    }
    const QSize size = m_bar->size();
    // Centred across the host: a 400 pixel bar in a width of 1000 starts at x = 300.
    m_bar->move((m_host.width() - size.width()) / 2, m_host.height() - size.height() - kBottomMargin);
}

bool MessageBarService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_host && event->type() == QEvent::Resize) {
        place();
    } else if (watched == &m_host && event->type() == QEvent::ChildAdded && m_bar) {
        // A view added later must not cover the bar.
        m_bar->raise();
    }
    // The event is only observed here; the base class returns false, so the host still handles it.
    return QObject::eventFilter(watched, event);
}

} // namespace qrw
