#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace qrw {

// The documents the application ships beside the program, read by asset key:
// a path relative to the installation folder ("CHANGELOG.md",
// "docs/EULA.md"). A text is read once and kept for the rest of the run. The
// text arrives from the event loop, never inside the request, so a view can
// ask for it while it is being built. UI thread.
class AssetStore {
public:
    using TextReady = std::function<void(const QString& text)>;

    // The assets under `root`; empty for the working folder.
    explicit AssetStore(QString root = {});

    // The process's store, over the working folder (the installation).
    static AssetStore& instance();

    // Calls `ready` with the text of the asset from the event loop, unless
    // `receiver` is gone by then: a closed view drops the text. An asset that
    // cannot be read is logged and never arrives.
    void loadText(const QString& key, QObject* receiver, TextReady ready);

    bool isCached(const QString& key) const;

private:
    struct State {
        QString root;
        QHash<QString, QString> texts;
    };

    std::shared_ptr<State> m_state;
};

} // namespace qrw
