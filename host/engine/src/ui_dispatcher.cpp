#include "qrw_host/ui_dispatcher.h"

#if !defined(_WIN32)
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qrw::host {

UiDispatcher::UiDispatcher() : m_uiThread(std::this_thread::get_id())
{
    if (!QCoreApplication::instance())
        throw std::logic_error("the host needs a QCoreApplication on its UI thread");
#if defined(_WIN32)
    // Windows has no eventfd: the wake is a queued call to an object of the UI
    // thread, which Qt drops when the object goes.
    m_wakeTarget = std::make_unique<QObject>();
#else
    m_eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_eventFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    m_notifier = std::make_unique<QSocketNotifier>(m_eventFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
#endif
}

UiDispatcher::~UiDispatcher()
{
#if defined(_WIN32)
    m_wakeTarget.reset();
#else
    m_notifier.reset();
    ::close(m_eventFd);
#endif
}

void UiDispatcher::post(std::function<void()> task)
{
    bool needWake = false;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        needWake = !m_awake;
        m_awake = true;
    }
    if (needWake)
        wake();
}

int UiDispatcher::drain()
{
    clearWake();
    int ran = 0;
    // One task at a time from the shared queue: a task that spins a nested
    // event loop drains the rest in the same order.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) {
                m_awake = false;
                return ran;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        ++ran;
    }
}

#if defined(_WIN32)
void UiDispatcher::wake()
{
    QMetaObject::invokeMethod(
        m_wakeTarget.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void UiDispatcher::clearWake() {}
#else
void UiDispatcher::wake()
{
    const std::uint64_t one = 1;
    // A full counter already means "readable"; nothing else can fail here.
    [[maybe_unused]] const auto written = ::write(m_eventFd, &one, sizeof(one));
}

void UiDispatcher::clearWake()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(m_eventFd, &count, sizeof(count));
}
#endif

} // namespace qrw::host
