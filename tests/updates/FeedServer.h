// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

// A local HTTPS server for the version check's tests, on 127.0.0.1 only, with a certificate
// authority made for the test run. Only what is given the authority's certificate trusts it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace tesserine::test {

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1.
struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
    // Empty when make() succeeded. Each failing path fills it, so callers should check it before
    // using the other members.
    QString error;

    // Runs the openssl program, which must be found on the path. The files live in a temporary
    // directory that is deleted on return, so everything needed later is loaded into memory first.
    static TestCertificates make()
    {
        TestCertificates result;
        QTemporaryDir dir;
        const auto run = [&](const QStringList &arguments) {
            QProcess openssl;
            openssl.setWorkingDirectory(dir.path());
            openssl.start(QStringLiteral("openssl"), arguments);
            // The wait also fails when the program cannot be started or takes longer than 30
            // seconds, so both are reported like a non-zero exit.
            if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
                result.error = QStringLiteral("openssl %1: %2")
                                   .arg(arguments.join(u' '), QString::fromLocal8Bit(openssl.readAllStandardError()));
                return false;
            }
            return true;
        };
        // Shared by the authority and the server. With -nodes the private keys are written
        // unencrypted, so the server's can be loaded below without a passphrase.
        const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile extensions(dir.filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly)) {
            result.error = QStringLiteral("cannot write server.ext");
            return result;
        }
        extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before openssl reads the file.
        extensions.close();
        // The order is fixed: the authority's key and certificate first, then the server's key and
        // request, then the signing that reads files from both. The chain stops at the first
        // failure, whose message run() has already stored.
        if (!run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                             QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                             QStringLiteral("-subj"), QStringLiteral("/CN=Tesserine test authority"),
                             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) ||
            !run(QStringList{QStringLiteral("req")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                             QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) ||
            !run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                  QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                  QStringLiteral("server.ext")}))
            return result;
        // An unreadable file gives empty data, which loads as a null certificate or key and is
        // caught by the check below.
        const auto read = [&](const char *name) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        result.authority = QSslCertificate(read("ca.pem"), QSsl::Pem);
        result.server = QSslCertificate(read("server.pem"), QSsl::Pem);
        // The algorithm has to match the kind of key requested in ecKey.
        result.serverKey = QSslKey(read("server.key"), QSsl::Ec, QSsl::Pem);
        if (result.authority.isNull() || result.server.isNull() || result.serverKey.isNull())
            result.error = QStringLiteral("generated certificates do not load");
        return result;
    }

    // Qt's default configuration, trusting the test authority as well.
    QSslConfiguration trustingClientConfiguration() const
    {
        // This is a copy, so the authority is trusted only where the returned configuration is
        // used and the process-wide default stays as it was.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(authority);
        return configuration;
    }
};

// One canned answer. A silent route accepts the request and never answers.
struct FeedResponse {
    // Needed for routes[path], which creates a default response before it is assigned to.
    FeedResponse() = default;
    FeedResponse(QByteArray status, QByteArray body, QList<QByteArray> headers = {}, bool announceLength = true,
                 bool silent = false)
        : status(std::move(status)), body(std::move(body)), headers(std::move(headers)), announceLength(announceLength),
          silent(silent)
    {}

    QByteArray status = "200 OK";
    QByteArray body;
    // Complete lines such as "Name: value", without the line ending, which answer() adds.
    QList<QByteArray> headers;
    // When false, no Content-Length is sent, and the client learns where the body ends only from
    // the connection closing.
    bool announceLength = true;
    bool silent = false;
};

// Serves the routes over HTTPS on 127.0.0.1. Every connection is answered once and closed; at most
// connectionLimit connections are taken, and everything stops when the server is destroyed.
class FeedServer {
public:
    explicit FeedServer(const TestCertificates &certificates)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificates.server);
        configuration.setPrivateKey(certificates.serverKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
        m_server.setSslConfiguration(configuration);
        // This signal comes once a socket has finished its TLS handshake and is queued, so
        // accept() gets connections that are ready for use.
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
    }

    // Port 0 lets the system choose a free port, so url() gives a usable address only after this
    // has succeeded.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Keyed by the request target exactly as sent, query included: a route for "/feed" does not
    // answer "/feed?x=1". The lookup happens per request, so routes may also be changed while
    // listening.
    QHash<QByteArray, FeedResponse> routes;
    // The head of every request received.
    QList<QByteArray> requests;
    int connectionLimit = 32;

private:
    void accept()
    {
        while (m_server.hasPendingConnections()) {
            QTcpSocket *socket = m_server.nextPendingConnection();
            // Counts all connections ever taken, not those open at the moment. With a limit of 32,
            // the 33rd is aborted even if the earlier ones have closed.
            if (++m_connections > connectionLimit) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // The request head may arrive in several pieces, so they are collected here. The
            // handler shares ownership, and the buffer goes when the socket does.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                // Bytes that arrive after the head, such as a request body, trigger the handler
                // again; the property keeps them from causing a second answer.
                if (end < 0 || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                answer(*socket, buffer->left(end));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket &socket, const QByteArray &head)
    {
        // Recorded before the route is looked up, so unknown and silent routes are counted too.
        requests.append(head);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        // For "GET /feed HTTP/1.1" this is "/feed". A line without a second word gives an empty
        // path, which gets the 404 unless a route has an empty key.
        const QByteArray path = requestLine.value(1);
        const auto route = routes.constFind(path);
        const FeedResponse response = route != routes.constEnd() ? *route : FeedResponse{"404 Not Found", "no route"};
        if (response.silent)
            return;
        QByteArray message = "HTTP/1.1 " + response.status + "\r\nConnection: close\r\n";
        for (const QByteArray &header : response.headers)
            message += header + "\r\n";
        if (response.announceLength)
            message += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        message += "\r\n" + response.body;
        socket.write(message);
        // Closes only after the queued bytes have been written, so the answer is not cut short.
        socket.disconnectFromHost();
    }

    // Declared after routes and requests and therefore destroyed before them, along with the
    // sockets it owns, whose handlers use both.
    QSslServer m_server;
    int m_connections = 0;
};

} // namespace tesserine::test
