/*
 * Runs one writer thread fed through a single slot. save() overwrites m_next and wakes run(),
 * which moves the record out, writes it without the lock and posts a failure to the thread of
 * m_uiContext. m_mutex guards m_next, m_writing and m_stopping.
 */
#include "settings_saver.h"

#include <QMetaObject>
#include <QObject>

namespace qrw {

SettingsSaver::SettingsSaver(SettingsFile file, FailureHandler onFailure)
    : m_file(std::move(file)),
      m_onFailure(std::move(onFailure)),
      m_uiContext(std::make_unique<QObject>()),
      m_thread([this] { run(); })
{}

SettingsSaver::~SettingsSaver()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SettingsSaver::save(const AppSettings& settings)
{
    {
        std::lock_guard lock(m_mutex);
        m_next = settings;
    }
    // The writer and waitIdle() share this condition, so waking just one could miss the writer.
    m_changed.notify_all();
}

void SettingsSaver::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_next && !m_writing; });
}

void SettingsSaver::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_next || m_stopping; });
        // An empty slot here means stopping; a waiting record is written first.
        if (!m_next) {
            return;
        }
        const AppSettings record = std::move(*m_next);
        m_next.reset();
        // Set before unlocking, or waitIdle() would take the emptied slot for idle.
        m_writing = true;
        lock.unlock();
        std::optional<std::string> failure;
        try {
            m_file.write(record, SettingsFile::Layout::pretty);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure && m_onFailure) {
            QMetaObject::invokeMethod(
                m_uiContext.get(), [handler = m_onFailure, text = *failure] { handler(text); }, Qt::QueuedConnection);
        }
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}

} // namespace qrw
