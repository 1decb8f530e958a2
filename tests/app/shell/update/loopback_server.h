/*
 * Gives tests an HTTP peer on the local machine. Listening starts in the constructor, but
 * connections are accepted and answered from the event loop, so a test has to pump events before a
 * client gets its reply.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

namespace qrw::test {

// A one-answer HTTP server on the loopback interface: every request gets the
// same status and body, then the connection closes. Records the request
// heads it was sent. Never listens on any other interface.
class LoopbackServer {
public:
    LoopbackServer(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        // Port 0 lets the system pick a free port, which port() then reports; fixed ports could
        // collide between tests running side by side.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(*socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    int port() const { return m_server.serverPort(); }
    const std::vector<QByteArray>& requests() const { return m_requests; }

private:
    void answer(QTcpSocket& socket)
    {
        // A request head may arrive in several reads, so the bytes are gathered per socket until
        // the blank line that ends it.
        QByteArray& pending = m_pending[&socket];
        pending += socket.readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        // The head is copied out before the erase, because pending refers into the map entry that
        // the erase destroys.
        m_requests.push_back(pending.left(end));
        m_pending.erase(&socket);
        QByteArray response = "HTTP/1.1 " + QByteArray::number(m_status) + " Answer\r\n";
        response += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(m_body.size())
                    + "\r\nConnection: close\r\n\r\n";
        socket.write(response + m_body);
        // Bytes still waiting to be written are sent before the socket closes.
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    std::vector<QByteArray> m_requests;
    std::map<QTcpSocket*, QByteArray> m_pending;
};

} // namespace qrw::test
