/*
 * Serves fixed bodies over HTTPS on the loopback address so update tests need no network. The
 * constructor runs the openssl tool to make a one-day self-signed certificate and key in a
 * temporary directory, puts them in the server's TLS configuration and listens on a free port.
 * Tests register bodies by path with setBody, build addresses with url, and read back requests and
 * receivedBodies. Each accepted socket goes to serve, which answers once the headers and any
 * declared body have arrived, then closes the connection.
 */
#pragma once

// A tiny HTTPS server on the loopback address for tests of the update service: a test
// certificate made with openssl at test time, fixed bodies by path, and a log of the paths
// asked for.

#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi::test {

class LocalHttpsServer
{
public:
    LocalHttpsServer()
    {
        // Both files live in m_dir, which is declared first among the members, so it already
        // exists when this body runs and is removed with the server.
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        // Merging stderr into stdout lets readAll below show openssl's error text when the exit
        // code is not zero.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // -nodes leaves the key unencrypted so QSslKey can load it without a passphrase, and the
        // subjectAltName IP entry lets a client that checks the host accept 127.0.0.1.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        EXPECT_TRUE(openssl.waitForFinished(30000));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAll().toStdString();
        QFile keyFile(key);
        QFile certFile(cert);
        keyFile.open(QIODevice::ReadOnly);
        certFile.open(QIODevice::ReadOnly);
        m_certificate = QSslCertificate(certFile.readAll());
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(m_certificate);
        server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        m_server.setSslConfiguration(server);
        // One signal can stand for several accepted sockets, so the loop drains the queue until
        // nextPendingConnection returns null.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    // What a client trusts to trust only the test certificate.
    QByteArray trustedCertificatesPem() const { return m_certificate.toPem(); }

    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Setting a path again replaces its body; a path with no body gets a 404.
    void setBody(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }
    // One entry per answered request, in arrival order, 404s included.
    const QStringList &requests() const { return m_requests; }
    // The bodies of the requests that carried one, in order.
    const QList<QByteArray> &receivedBodies() const { return m_received; }

private:
    void serve(QTcpSocket *socket)
    {
        // Shared so the bytes persist across readyRead calls for this one socket, and each socket
        // gets its own buffer.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Nothing is answered until the blank line that ends the headers has arrived.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // A request with a body is answered once the body is in.
            const qsizetype lengthAt = buffer->toLower().indexOf("content-length:");
            // A content-length match after the blank line belongs to the body, not the headers,
            // and is ignored.
            if (lengthAt >= 0 && lengthAt < end) {
                const qsizetype lineEnd = buffer->indexOf("\r\n", lengthAt);
                // 15 is the length of "content-length:". For "Content-Length: 12" the slice is "
                // 12", which trims to 12. With the blank line at 100, the body is bytes 104 to
                // 115, so the reply waits for 116 bytes.
                const qsizetype length =
                    buffer->mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
                if (buffer->size() < end + 4 + length)
                    return;
                m_received << buffer->mid(end + 4, length);
            }
            // The request line is "METHOD PATH VERSION"; value(1) gives an empty path if there are
            // fewer parts. A query string stays in the path and must match setBody exactly.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(requestLine.value(1));
            m_requests << path;
            QByteArray response;
            if (m_bodies.contains(path)) {
                const QByteArray body = m_bodies.value(path);
                response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Length: " +
                           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            } else {
                response =
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            // The Connection: close header and disconnectFromHost give one reply per connection.
            socket->write(response);
            socket->disconnectFromHost();
        });
        // deleteLater on disconnect frees the socket, and with it the lambda and the buffer it
        // holds.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslServer m_server;
    QHash<QString, QByteArray> m_bodies;
    QStringList m_requests;
    QList<QByteArray> m_received;
};

} // namespace tolvi::test
