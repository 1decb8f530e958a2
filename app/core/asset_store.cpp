/*
 * Delivers asset texts through the event loop and reads the file only when the queued call runs
 * and finds no cached text. Two requests queued for the same key therefore cause one read if the
 * first succeeds. A failed read is not cached, so a later request tries the file again.
 */
#include "asset_store.h"

#include "app_logger.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <optional>

namespace qrw {

namespace {

std::optional<QString> readAsset(const QString& root, const QString& key)
{
    QFile file(root.isEmpty() ? key : QDir(root).filePath(key));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

AssetStore::AssetStore(QString root) : m_state(std::make_shared<State>())
{
    m_state->root = std::move(root);
}

AssetStore& AssetStore::instance()
{
    static AssetStore store;
    return store;
}

void AssetStore::loadText(const QString& key, QObject* receiver, TextReady ready)
{
    // The queued call holds the state weakly, so a pending request neither keeps a destroyed
    // store's texts alive nor touches freed memory.
    std::weak_ptr<State> weak = m_state;
    // Queued on the receiver: a receiver deleted first takes the call with it.
    QMetaObject::invokeMethod(
        receiver,
        [weak, key, ready = std::move(ready)] {
            const auto state = weak.lock();
            if (!state) {
                return;
            }
            auto cached = state->texts.constFind(key);
            if (cached == state->texts.constEnd()) {
                // An empty file gives an empty text, which is cached and delivered; only a failed
                // open counts as missing.
                const std::optional<QString> text = readAsset(state->root, key);
                if (!text) {
                    logWarning("Unable to load asset: " + key.toStdString());
                    return;
                }
                cached = state->texts.insert(key, *text);
            }
            // A copy: the receiver may load another asset while it is told.
            const QString text = *cached;
            ready(text);
        },
        Qt::QueuedConnection);
}

bool AssetStore::isCached(const QString& key) const
{
    return m_state->texts.contains(key);
}

} // namespace qrw
