/*
 * Runs a local HTTPS server that answers the cloud protocol's token, version and package requests,
 * shaped by m_config so tests can provoke errors, redirects, missing fields and slow or stalled
 * downloads. Each accepted socket gets a Connection record. onReadyRead gathers bytes until a
 * whole request with its body is in, records it, and handle routes it by method and path. Token
 * requests are a challenge, then a signed answer: the challenge hands out a nonce, a valid
 * signature consumes it and yields an access token, and version requests must carry one of those
 * tokens. respond writes a plain reply and closes the connection; package bodies are streamed by
 * pump, which runs again each time encrypted bytes are written, until the whole body is sent and
 * the socket is closed.
 */
#include "cloudemulator.h"

#include "cloudconfig.h"
#include "online/cloudprotocol.h"
#include "online/tokensigner.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace
{

// The package goes out in blocks small enough to stay in the processor's
// caches on their way through TLS; a few of them queued keep the socket fed
// without holding the file in memory.
constexpr qint64 kChunkBytes = 64 * 1024;
// pump stops queuing once plain and encrypted bytes still unwritten reach 256 KiB, which is four
// full chunks.
constexpr qint64 kMaxPendingBytes = 256 * 1024;
// Delay between reaching the stall point and sending the single extra byte.
constexpr int kNudgeMs = 200;
// Retry interval when the rate limit allows no bytes yet.
constexpr int kPaceMs = 20;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    default:
        // Any other status below 500 gets the generic phrase; the number itself still goes out.
        return status >= 500 ? "Server Error" : "Status";
    }
}

// Yields two hex characters per byte, so 8 bytes give a 16-character nonce and 16 bytes a
// 32-character token.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char &c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

struct CloudEmulator::Connection {
    // Bytes received but not yet parsed into a complete request.
    QByteArray buffer;
    // The running package body, if any.
    std::unique_ptr<QIODevice> source;
    qint64 size = 0;
    qint64 sent = 0;
    // Byte offset where sending pauses once; -1 means no stall.
    qint64 stallAt = -1;
    bool stalled = false;
    bool chunked = false;
    // Rate limit for the body; 0 means unlimited.
    qint64 bytesPerSecond = 0;
    // Started when the body begins and used to work out the rate allowance.
    QElapsedTimer clock;
    QByteArray block;    // reused for every read of the body
    bool pacing = false; // a paced pump is already scheduled
};

CloudEmulator::CloudEmulator(QObject *parent) : QTcpServer(parent) {}

CloudEmulator::~CloudEmulator()
{
    // The sockets are children of the server and go with it; only the Connection records are
    // deleted by hand.
    qDeleteAll(m_connections);
}

bool CloudEmulator::start(const QString &certFile, const QString &keyFile, quint16 port)
{
    QFile cert(certFile);
    QFile key(keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    m_certificate = QSslCertificate(&cert, QSsl::Pem);
    m_key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    // Both the certificate and an RSA key must parse as PEM, or the server does not listen.
    if (m_certificate.isNull() || m_key.isNull())
        return false;
    return listen(QHostAddress::LocalHost, port);
}

QString CloudEmulator::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

QString CloudEmulator::packageUrl(const QString &name) const
{
    return baseUrl() + QStringLiteral("/packages/") + name;
}

void CloudEmulator::incomingConnection(qintptr handle)
{
    auto *socket = new QSslSocket(this);
    // A socket that cannot take the descriptor is dropped before any record is created for it.
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_connections.insert(socket, new Connection);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Each time the socket drains, pump tops up the body, so at most kMaxPendingBytes wait to be
    // sent.
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] { pump(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        // Removing the record makes any pending timer for this socket find nothing and do nothing.
        delete m_connections.take(socket);
        socket->deleteLater();
    });
    // The handshake starts here; readyRead reports only decrypted data.
    socket->startServerEncryption();
}

void CloudEmulator::onReadyRead(QSslSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection)
        return;
    connection->buffer += socket->readAll();
    // Nothing is parsed until the blank line that ends the headers has arrived.
    const int headerEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
    Request request;
    // The request line is split on spaces; the path keeps its query string for handlePackage.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Header names are stored lowercased, so lookups use lowercase keys.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing content-length counts as 0. For example, headers ending at offset 120 with
    // content-length 30 need at least 154 buffered bytes.
    const int length = request.headers.value("content-length").toInt();
    if (connection->buffer.size() < headerEnd + 4 + length)
        return;
    request.body = connection->buffer.mid(headerEnd + 4, length);
    // The buffer is emptied after each complete request.
    connection->buffer.clear();
    m_requests.append(request);
    emit requestReceived(request.method, request.path);
    handle(socket, request);
}

void CloudEmulator::handle(QSslSocket *socket, const Request &request)
{
    // Routing ignores the query string, but the full path is still passed on.
    const QByteArray path = request.path.split('?').value(0);
    if (request.method == "POST" && path == cloudprotocol::kTokenPath)
        handleToken(socket, request);
    else if (request.method == "POST" && path == cloudprotocol::kVersionPath)
        handleVersion(socket, request);
    else if (request.method == "GET" && path.startsWith("/packages/"))
        handlePackage(socket, request);
    else
        respond(socket, 404, R"({"code":404,"msg":"not found"})");
}

void CloudEmulator::handleToken(QSslSocket *socket, const Request &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A body without a signature is the challenge step.
    if (!body.contains(QLatin1String("signature"))) {
        // Challenge: a fresh nonce and the service's time.
        QJsonObject data{{"timestamp", now}};
        if (!m_config.challengeWithoutNonce) {
            const QString nonce = randomHex(8);
            m_nonces.insert(nonce);
            data.insert(QStringLiteral("nonce"), nonce);
        }
        // With challengeWith401, the same challenge body goes out under a 401 status.
        respond(socket, m_config.challengeWith401 ? 401 : 200,
                compactJson({{"code", 0}, {"data", data}}));
        return;
    }

    const QString nonce = body.value(QLatin1String("nonce")).toString();
    const qint64 timestamp = body.value(QLatin1String("timestamp")).toVariant().toLongLong();
    const QString expected = tokensigner::signForDeployment(nonce, timestamp);
    // Vendor, algorithm and serial must equal the compiled-in values, and the nonce must be one
    // that was issued. Because && stops early, a nonce is removed only once the first three checks
    // pass, and a used nonce fails the next time. An empty expected signature is always refused.
    const bool valid =
        body.value(QLatin1String("vendor")).toString() == QLatin1String(tokensigner::kVendor) &&
        body.value(QLatin1String("algorithm")).toString() ==
            QLatin1String(tokensigner::kAlgorithm) &&
        body.value(QLatin1String("deviceSerial")).toString() ==
            QLatin1String(cloudconfig::kDeviceId) &&
        m_nonces.remove(nonce) && !expected.isEmpty() &&
        body.value(QLatin1String("signature")).toString() == expected;
    if (!valid) {
        ++m_refusedSignatures;
        respond(socket, 403, R"({"code":403,"msg":"signature refused"})");
        return;
    }
    // This check comes after validation, so the nonce is already consumed even when the reply is
    // an error.
    if (m_config.answerStatus != 200) {
        respond(socket, m_config.answerStatus, R"({"code":500,"msg":"service error"})");
        return;
    }
    QString token;
    // With answerWithoutToken, the reply carries an empty token and nothing is stored, so later
    // version requests get 401.
    if (!m_config.answerWithoutToken) {
        token = randomHex(16);
        m_tokens.insert(token);
    }
    // Echoes the client's nonce and timestamp, and sets expiry to now plus the configured
    // lifetime.
    const QJsonObject data{{"accessToken", token},
                           {"expireTime", now + m_config.tokenLifetimeSeconds},
                           {"nonce", nonce},
                           {"timestamp", timestamp}};
    respond(socket, 200, compactJson({{"code", 0}, {"data", data}}));
}

void CloudEmulator::handleVersion(QSslSocket *socket, const Request &request)
{
    // The whole authorization header value must equal an issued token as is.
    if (!m_tokens.contains(QString::fromLocal8Bit(request.headers.value("authorization")))) {
        respond(socket, 401, R"({"code":401,"msg":"invalid token"})");
        return;
    }
    if (m_config.versionStatus != 200) {
        respond(socket, m_config.versionStatus, R"({"code":500,"msg":"service error"})");
        return;
    }
    // Nothing is offered to a camera that already runs the offered version.
    const QString deviceVersion = QJsonDocument::fromJson(request.body)
                                      .object()
                                      .value(QLatin1String("deviceVersion"))
                                      .toString();
    // An upgrade is offered only when a URL is configured and the camera's version differs.
    // Otherwise the reply keeps the version but sends an empty URL and isNeedUpgrade 0.
    const bool offer = !m_config.offeredUrl.isEmpty() && m_config.offeredVersion != deviceVersion;
    // md5Override wins; otherwise the package's real hash is sent only when sendMd5 is set, and an
    // empty string when it is not.
    QString md5;
    if (!m_config.md5Override.isEmpty())
        md5 = m_config.md5Override;
    else if (m_config.sendMd5)
        md5 = QString::fromLatin1(packageMd5());
    const QJsonObject info{{"version", m_config.offeredVersion},
                           {"url", offer ? m_config.offeredUrl : QString()},
                           {"expireTime", QDateTime::currentSecsSinceEpoch() + 86400},
                           {"size", packageSize()},
                           {"md5", md5}};
    QByteArray body = compactJson(
        {{"code", 0},
         {"data", QJsonObject{{"isNeedUpgrade", offer ? 1 : 0}, {"versionInfo", info}}}});
    // Spaces are inserted before the closing brace, so the JSON stays valid while the reply grows
    // by versionReplyPadding bytes.
    body.insert(body.size() - 1, QByteArray(m_config.versionReplyPadding, ' '));
    respond(socket, 200, body);
}

void CloudEmulator::handlePackage(QSslSocket *socket, const Request &request)
{
    const QUrl url(QString::fromLatin1(request.path));
    // A missing hop counts as 0. With redirects set to 2, the client goes to ?hop=1, then ?hop=2,
    // and is then served.
    const int hop = QUrlQuery(url).queryItemValue(QStringLiteral("hop")).toInt();
    if (hop < m_config.redirects) {
        const QString next = url.path() + QStringLiteral("?hop=%1").arg(hop + 1);
        // relativeRedirect sends only path and query; otherwise the full https URL is sent.
        QString target = m_config.relativeRedirect ? next : baseUrl() + next;
        // This overrides both forms with plain http on the same port.
        if (m_config.redirectToHttp)
            target = QStringLiteral("http://127.0.0.1:%1").arg(serverPort()) + next;
        respond(socket, 302, QByteArray(), "Location: " + target.toUtf8() + "\r\n");
        return;
    }
    if (m_config.packageStatus != 200) {
        respond(socket, m_config.packageStatus, "package unavailable");
        return;
    }
    // Always present, because the request came through onReadyRead, which needs the record.
    Connection *connection = m_connections.value(socket);
    if (!m_config.packageFile.isEmpty()) {
        // A configured file wins over in-memory packageData.
        connection->source = std::make_unique<QFile>(m_config.packageFile);
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(m_config.packageData);
        connection->source = std::move(buffer);
    }
    if (!connection->source->open(QIODevice::ReadOnly)) {
        respond(socket, 500, "package unreadable");
        return;
    }
    connection->size = connection->source->size();
    connection->sent = 0;
    connection->chunked = m_config.chunked;
    connection->stalled = false;
    connection->bytesPerSecond = m_config.bytesPerSecond;
    connection->clock.start();
    // For example, a 1,000,000-byte package with stallAtPercent 40 stalls at byte 400,000.
    connection->stallAt =
        m_config.stallAtPercent < 0 ? -1 : connection->size * m_config.stallAtPercent / 100;

    // The connection closes after the body, so its end is marked by the length or the zero chunk,
    // and then the close.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n";
    if (connection->chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(connection->size) + "\r\n";
    socket->write(head + "\r\n");
    pump(socket);
}

void CloudEmulator::pump(QSslSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection || !connection->source)
        return;
    // Sending stops when stalled, when done, or when enough is queued; encryptedBytesWritten
    // restarts it.
    while (!connection->stalled && connection->sent < connection->size &&
           socket->bytesToWrite() + socket->encryptedBytesToWrite() < kMaxPendingBytes) {
        qint64 chunk = std::min(kChunkBytes, connection->size - connection->sent);
        if (connection->bytesPerSecond > 0) {
            // Bytes earned so far minus bytes sent. For example, 500 ms at 100,000 B/s earns
            // 50,000; with 30,000 sent, up to 20,000 may go.
            const qint64 allowed =
                connection->clock.elapsed() * connection->bytesPerSecond / 1000 - connection->sent;
            if (allowed <= 0) {
                // The flag keeps repeated pumps from stacking timers.
                if (!connection->pacing) {
                    connection->pacing = true;
                    // Parented to the socket so it dies with it; the record is looked up again
                    // because the connection may have closed.
                    QTimer::singleShot(kPaceMs, socket, [this, socket] {
                        if (Connection *c = m_connections.value(socket)) {
                            c->pacing = false;
                            pump(socket);
                        }
                    });
                }
                return;
            }
            chunk = std::min(chunk, allowed);
        }
        // Cuts the chunk so the stall point is hit exactly, which the equality check below needs.
        if (connection->stallAt >= 0 && connection->sent < connection->stallAt)
            chunk = std::min(chunk, connection->stallAt - connection->sent);
        connection->block.resize(int(chunk));
        const qint64 read = connection->source->read(connection->block.data(), chunk);
        if (read <= 0)
            break;
        if (connection->chunked) {
            // Chunked framing: the length in hex, the data, then CRLF.
            socket->write(QByteArray::number(read, 16) + "\r\n");
            socket->write(connection->block.constData(), read);
            socket->write("\r\n");
        } else {
            socket->write(connection->block.constData(), read);
        }
        connection->sent += read;
        if (connection->sent == connection->stallAt) {
            // The client's network layer reports progress at most every
            // 100 ms; one more byte a little later makes the stall point
            // visible to it before the pause.
            connection->stallAt = -1;
            connection->stalled = true;
            QTimer::singleShot(kNudgeMs, socket, [this, socket] {
                Connection *c = m_connections.value(socket);
                // Does nothing if the stall was already released, the body is done, or the
                // connection is gone.
                if (!c || !c->stalled || c->sent >= c->size)
                    return;
                const QByteArray byte = c->source->read(1);
                // The extra byte goes out as its own one-byte chunk when chunked.
                socket->write(c->chunked ? "1\r\n" + byte + "\r\n" : byte);
                c->sent += byte.size();
                // A negative stallMs leaves the transfer paused until releaseStall is called.
                if (m_config.stallMs >= 0) {
                    QTimer::singleShot(m_config.stallMs, socket, [this, socket] {
                        if (Connection *c = m_connections.value(socket)) {
                            c->stalled = false;
                            pump(socket);
                        }
                    });
                }
            });
        }
    }
    // After the last byte, the terminating zero chunk is written when chunked, the source is
    // freed, and the socket closes once its queued data is out.
    if (!connection->stalled && connection->sent >= connection->size) {
        if (connection->chunked)
            socket->write("0\r\n\r\n");
        connection->source.reset();
        socket->disconnectFromHost();
    }
}

void CloudEmulator::releaseStall()
{
    // Resumes every stalled connection; a pending nudge timer then sees stalled is false and sends
    // nothing.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it.value()->stalled) {
            it.value()->stalled = false;
            pump(it.key());
        }
    }
}

void CloudEmulator::respond(QSslSocket *socket, int status, const QByteArray &body,
                            const QByteArray &extraHeaders)
{
    // The JSON content type is sent even for the plain-text error bodies. extraHeaders must end
    // with its own CRLF.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                      "\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
                      "\r\n";
    socket->write(head + body);
    // Each reply ends the connection, so every request arrives on a new socket.
    socket->disconnectFromHost();
}

QByteArray CloudEmulator::packageMd5() const
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!m_config.packageFile.isEmpty()) {
        QFile file(m_config.packageFile);
        // An unreadable file leaves the hash with no data added.
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
    } else {
        hash.addData(m_config.packageData);
    }
    return hash.result().toHex();
}

qint64 CloudEmulator::packageSize() const
{
    // Size is read from the file at each call, so it follows changes to the file.
    if (!m_config.packageFile.isEmpty())
        return QFile(m_config.packageFile).size();
    return m_config.packageData.size();
}
