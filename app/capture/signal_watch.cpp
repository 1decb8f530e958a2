/*
 * Decides whether the shown picture is current, from shown frames, source changes and one
 * restartable timer. Each shown frame rearms the timer and sets live; if it runs out first, expire
 * turns live into noSignal. Opening or stopping a source cancels the timer before it sets the new
 * state.
 */
#include "signal_watch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qrw {

SignalWatch::SignalWatch(StateHolder<SignalState>& holder, Timer timer) : m_holder(holder), m_timer(std::move(timer)) {}

std::chrono::milliseconds SignalWatch::silenceAfter(double frameRate)
{
    // The negated comparison also catches NaN, which a plain test for 0 or less would let through.
    if (!(frameRate > 0) || !std::isfinite(frameRate)) {
        return kMinimumWait;
    }
    // At 1 frame per second the wait is 2000 ms, at 3 it is 667; from 4 upwards two frames take
    // 500 ms or less and the minimum applies.
    const auto twoFrames = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(2000.0 / frameRate)));
    return std::max(kMinimumWait, twoFrames);
}

void SignalWatch::set(SignalState state)
{
    // Writes only on a change, so a running source does not replace the state with every frame.
    if (m_holder.read() != state) {
        m_holder.replace(state);
    }
}

void SignalWatch::frameShown(double frameRate)
{
    if (m_timer.start) {
        m_timer.start(silenceAfter(frameRate));
    }
    set(SignalState::live);
}

void SignalWatch::sourceOpened()
{
    if (m_timer.stop) {
        m_timer.stop();
    }
    set(SignalState::noSignal);
}

void SignalWatch::sourceStopped()
{
    if (m_timer.stop) {
        m_timer.stop();
    }
    set(SignalState::stopped);
}

void SignalWatch::expire()
{
    // A stop outranks silence: a late timer does not relabel a stopped source.
    if (m_holder.read() == SignalState::live) {
        set(SignalState::noSignal);
    }
}

void SignalWatch::setTimer(Timer timer)
{
    if (m_timer.stop) {
        m_timer.stop();
    }
    // The new timer is not armed here; the next shown frame starts it.
    m_timer = std::move(timer);
}

StateHolder<SignalState>& signalStateProvider()
{
    static StateHolder<SignalState> holder{SignalState::live};
    return holder;
}

SignalWatch& signalWatch()
{
    // Never deleted, so the pointer held by the timeout handler stays valid. The first call needs
    // an existing QCoreApplication, which becomes the timer's parent.
    static SignalWatch* watch = [] {
        // The application deletes the timer at its end; the watch may still be told after.
        QPointer<QTimer> timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        SignalWatch::Timer calls;
        calls.start = [timer](std::chrono::milliseconds delay) {
            if (timer) {
                timer->start(delay);
            }
        };
        calls.stop = [timer] {
            if (timer) {
                timer->stop();
            }
        };
        auto* created = new SignalWatch(signalStateProvider(), std::move(calls));
        QObject::connect(timer, &QTimer::timeout, [created] { created->expire(); });
        return created;
    }();
    return *watch;
}

void markSourceStopped()
{
    signalWatch().sourceStopped();
}

} // namespace qrw
