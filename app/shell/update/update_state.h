#pragma once

#include "state_holder.h"

#include <QByteArray>
#include <QHostInfo>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace qrw {

// What the update server said: whether it offers a newer version, and the
// version text it sent.
struct UpdateInfo {
    bool hasUpdate = false;
    std::optional<std::string> latestVersion;

    bool operator==(const UpdateInfo&) const = default;
};

// Where the check asks. The deployment's server over HTTPS by default; the
// scheme, port and lookup exist so that tests can answer from loopback.
struct UpdateServer {
    using LookupDone = std::function<void(const QHostInfo& info)>;
    // Looks up a host name's addresses (any family) and answers from the
    // event loop while `context` lives.
    using HostLookup = std::function<void(const QString& host, QObject* context, LookupDone done)>;

    QString scheme = QStringLiteral("https");
    QString host;
    int port = -1;
    HostLookup lookup;

    // HTTPS to the build's update host, looked up by the system resolver.
    static UpdateServer deployment();
    static void systemLookup(const QString& host, QObject* context, LookupDone done);

    QUrl latestVersionUrl() const;
};

// Asks the update server once, when created, whether a newer version than
// this build's exists, and holds the answer for the version line. Every
// outcome is logged; failures go to the crash reporter too. A failed lookup,
// request or decoding leaves the answer as it was; an answer of the wrong
// shape clears it. UI thread.
class UpdateState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* latestVersionPath = "/v1/downloads/latest/quarvo";
    // The whole request, lookup excluded, ends after this long.
    static constexpr std::chrono::milliseconds transferTimeout{10'000};
    // A larger answer is not a version record: the request ends without it.
    static constexpr std::int64_t maxBodyBytes = 64 * 1024;

    // Starts the check without waiting for it.
    explicit UpdateState(UpdateServer server, QObject* parent = nullptr);
    ~UpdateState() override;

    // The process's state with the deployment's server: created on first
    // use, kept while the application object lives.
    static UpdateState& instance();

    const UpdateInfo& read() const { return m_info.read(); }
    [[nodiscard]] StateWatch watch(StateHolder<UpdateInfo>::Watcher watcher)
    {
        return m_info.watch(std::move(watcher));
    }

    // True once the check has ended, whatever its outcome.
    bool isCheckDone() const { return m_checkDone; }

    // The lookup of the server's host name: false (with a warning and a crash
    // report) when it fails, false when it gives no usable address.
    void hasInternetConnection(std::function<void(bool)> done);

signals:
    void checkDone();

private:
    void checkForUpdate();
    void sendRequest();
    void takeReply();
    void takeBody(const QByteArray& body);
    void finishCheck();

    UpdateServer m_server;
    StateHolder<UpdateInfo> m_info;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_deadline = nullptr;
    QByteArray m_body;
    bool m_bodyTooLarge = false;
    bool m_checkDone = false;
};

} // namespace qrw
