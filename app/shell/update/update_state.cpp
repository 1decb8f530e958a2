/*
 * Asks a server for its latest version and compares it with the running one. The constructor
 * starts the check, which goes through a host lookup, a GET request with a bounded body, and the
 * parsing of that body. The steps are chained by callbacks on the event loop, and failures along
 * the way lead to finishCheck() just as success does. m_info is replaced only if the body parses
 * as JSON. Destroying the object cuts a running request off without a signal.
 */
#include "update_state.h"

#include "app_errors.h"
#include "app_logger.h"
#include "build_facts.h"
#include "build_info.h"
#include "crash_report_setup.h"
#include "crash_reporter.h"
#include "input_excerpt.h"
#include "ordered_json_reader.h"
#include "version_number.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qrw {

namespace {

using Json = nlohmann::ordered_json;

// A key with a value of another type counts as missing, such as a version given as the number 3.
bool hasText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

// The decoded value as compact JSON: control characters and invalid UTF-8
// from the server cannot break the log line.
std::string textForm(const Json& value)
{
    // The replace handler matters because the default one throws on invalid UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Errors of the connection itself (refused, cut off, timed out, aborted), as
// opposed to the errors Qt derives from the status the server answered with
// (400 and 418 become protocol errors, 407 a proxy error).
bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Relies on the order of Qt's error numbers: connection errors lie below the proxy errors, and
    // content errors such as a 404 lie above them.
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

} // namespace

UpdateServer UpdateServer::deployment()
{
    UpdateServer server;
    server.host = QString::fromUtf8(build_facts::updateHost);
    server.lookup = &UpdateServer::systemLookup;
    return server;
}

// Qt drops the callback once the context object is destroyed, so a late answer cannot reach a
// deleted UpdateState.
void UpdateServer::systemLookup(const QString& host, QObject* context, LookupDone done)
{
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) { done(info); });
}

QUrl UpdateServer::latestVersionUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(QString::fromLatin1(UpdateState::latestVersionPath));
    return url;
}

UpdateState::UpdateState(UpdateServer server, QObject* parent)
    : QObject(parent),
      m_server(std::move(server)),
      m_network(new QNetworkAccessManager(this)),
      m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    // Limits the whole exchange. The request's own transfer timeout measures only the time without
    // progress, so a server that trickles bytes would not trigger it.
    m_deadline->setInterval(transferTimeout);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_reply->abort();
        }
    });
    checkForUpdate();
}

UpdateState::~UpdateState()
{
    if (m_reply) {
        // Aborting emits finished(); the check is over by then.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// The application object owns the state. The QPointer turns null when it is deleted, so a later
// call creates a new one instead of returning a dangling reference.
UpdateState& UpdateState::instance()
{
    static QPointer<UpdateState> state;
    if (!state) {
        state = new UpdateState(UpdateServer::deployment(), QCoreApplication::instance());
    }
    return *state;
}

// Judges the connection by whether the update host's name resolves, not by reaching the host.
// Without a lookup function, done runs with false before this returns.
void UpdateState::hasInternetConnection(std::function<void(bool)> done)
{
    if (!m_server.lookup) {
        done(false);
        return;
    }
    const QString host = m_server.host;
    m_server.lookup(host, this, [host, done = std::move(done)](const QHostInfo& info) {
        if (info.error() != QHostInfo::NoError) {
            logWarning("No internet connection", LogServices::versionControl);
            const std::runtime_error error("Failed host lookup: '" + host.toStdString() + "' ("
                                           + info.errorString().toStdString() + ")");
            crashReporter().captureException(error, captureStackTrace());
            done(false);
            return;
        }
        const QList<QHostAddress> addresses = info.addresses();
        done(!addresses.isEmpty() && !addresses.first().isNull());
    });
}

void UpdateState::checkForUpdate()
{
    hasInternetConnection([this](bool connected) {
        if (connected) {
            sendRequest();
        } else {
            finishCheck();
        }
    });
}

void UpdateState::sendRequest()
{
    QNetworkRequest request(m_server.latestVersionUrl());
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    if (m_server.scheme == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }
    m_body.clear();
    m_bodyTooLarge = false;
    m_reply = m_network->get(request);
    m_deadline->start();
    const auto collect = [this] {
        m_body += m_reply->readAll();
        // Tested after appending, so the body can pass the limit by one chunk before it is
        // refused; a body of exactly maxBodyBytes is accepted.
        if (m_body.size() > maxBodyBytes) {
            // Set before abort(), which emits finished(): that handler reads the flag to skip
            // another collect(), and takeReply() then clears m_reply. Nothing here may use m_reply
            // after the abort.
            m_bodyTooLarge = true;
            m_reply->abort();
        }
    };
    // Refuses on the announced length before the body arrives. The check in collect() is still
    // needed, as the header can be absent.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBodyBytes) {
            m_bodyTooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, collect);
    connect(m_reply, &QNetworkReply::finished, this, [this, collect] {
        if (!m_bodyTooLarge) {
            collect();
        }
        takeReply();
    });
}

void UpdateState::takeReply()
{
    m_deadline->stop();
    QNetworkReply* reply = m_reply;
    // Cleared before finishCheck() emits, so that slots, the deadline and the destructor no longer
    // find the finished reply. Deletion is deferred because this runs inside the reply's own
    // signal.
    m_reply = nullptr;
    reply->deleteLater();
    // Any answer counts, whatever its status; no answer (refused, cut off,
    // timed out, untrusted certificate, too large) ends the check.
    const bool answered =
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !isConnectionError(reply->error());
    if (m_bodyTooLarge || !answered) {
        finishCheck();
        return;
    }
    takeBody(m_body);
    finishCheck();
}

// Three outcomes: a body that does not parse leaves m_info as it was, JSON without both texts
// resets it to a default UpdateInfo, and a valid answer stores the result.
void UpdateState::takeBody(const QByteArray& body)
{
    const std::string text = body.toStdString();
    Json value;
    try {
        // Bounded nesting: the warning below writes the value out by recursion.
        value = parseOrderedJson(text, kMaxJsonDepth);
    } catch (const Json::parse_error& e) {
        const FormatError error(inputExcerpt(e.what()));
        logWarning(std::string("Failed to parse version data: ") + error.what(), LogServices::versionControl);
        crashReporter().captureException(error, error.stackTrace(), jsonAttachmentHint(text, "version.json"));
        return;
    }
    if (value.is_object() && hasText(value, "version") && hasText(value, "date")) {
        const std::string version = value.at("version").get<std::string>();
        const std::int64_t latest = parseVersionNumber(version);
        const std::int64_t own = parseVersionNumber(appVersion());
        // Strictly less, so a running version equal to or ahead of the server's counts as up to
        // date.
        const bool hasUpdate = own < latest;
        const std::string tail = hasUpdate ? "\nA newer version is available: " + inputExcerpt(version)
                                           : "\nSoftware is up to date: " + std::string(appVersion());
        logInfo("Looked up latest version: " + inputExcerpt(version) + " " + tail, LogServices::versionControl);
        m_info.replace(UpdateInfo{hasUpdate, version});
        return;
    }
    logWarning("Failed Versioncheck: Received invalid JSON " + inputExcerpt(textForm(value)), LogServices::main);
    m_info.replace(UpdateInfo{});
}

void UpdateState::finishCheck()
{
    // Set before the signal, so slots see the check as done. If no lookup is set, the constructor
    // gets here before a slot can be connected, and the flag alone tells the outcome.
    m_checkDone = true;
    emit checkDone();
}

} // namespace qrw
