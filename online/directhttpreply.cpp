/*
 * Carries one HTTP/1.1 GET over its own QSslSocket through the stages Connecting, Head, Body and
 * Done. start opens the socket from the event loop, sendRequest writes the request head, readHead
 * and applyHead parse the status line and headers and choose the body framing. Body bytes then go
 * from the socket straight into readData, or, for chunked bodies, through decodeChunks into
 * m_pending first. complete and fail are the only two places that set Done, and each emits
 * finished.
 */
#include "directhttpreply.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace
{

// Qt's engine reports download progress at most this often (and at the end).
constexpr qint64 kProgressIntervalMs = 100;
// Limits for what the server sends before the body and between chunks.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
// kMaxHeadLines caps the number of header lines; kMaxChunkLine caps undecoded bytes left outside a
// chunk's data, such as a size line or trailer line still waiting for its '\n'.
constexpr int kMaxHeadLines = 200;
constexpr int kMaxChunkLine = 1024;

// Only for these statuses does a Location header become the redirection target attribute; 304 is
// not among them.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 ||
           status == 308;
}

// "HTTP/1.1 200 OK" -> 200 and "OK"; false for anything else.
bool parseStatusLine(const QByteArray &line, int *status, QByteArray *reason)
{
    // The status line needs "HTTP/1." at the start, a space at index 8, three digits at 9 to 11
    // and, if more follows, a space at 12. For example, "HTTP/1.1 404 Not Found" gives 404 and
    // "Not Found", and the 12-byte "HTTP/1.1 200" gives 200 with an empty reason.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    bool ok = false;
    const int code = line.mid(9, 3).toInt(&ok);
    if (!ok || code < 100 || code > 999 || (line.size() > 12 && line.at(12) != ' '))
        return false;
    *status = code;
    *reason = line.mid(13);
    return true;
}

bool parseLength(const QByteArray &text, qint64 *length)
{
    // Digits only, at most 18 of them, so the value always fits in a qint64. Empty text, signs and
    // inner spaces are rejected.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    *length = text.toLongLong();
    return true;
}

QNetworkReply::NetworkError errorForSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        // Any socket error not listed here becomes UnknownNetworkError.
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

DirectHttpReply::DirectHttpReply(const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // Unbuffered: reads go straight to the socket, without a copy in
    // QIODevice's own buffer.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // start checks the stage and isFinished, so a reply aborted before the event loop runs never
    // opens a socket.
    QTimer::singleShot(0, this, &DirectHttpReply::start);
}

DirectHttpReply::~DirectHttpReply()
{
    // Destroying an unfinished reply drops the connection without emitting finished, because
    // releaseSocket first disconnects the socket's signals.
    releaseSocket();
}

void DirectHttpReply::start()
{
    if (m_stage != Stage::Connecting || isFinished())
        return;
    const QUrl target = url();
    const bool secure = target.scheme() == QLatin1String("https");
    m_socket = new QSslSocket(this);
    // The socket goes straight to the host; readsDirectly lets through only requests that resolve
    // to no proxy. The reply's read buffer limit is passed on to the socket, so the reader's limit
    // also caps what the socket holds.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(readBufferSize());
    connect(m_socket, &QAbstractSocket::readyRead, this, &DirectHttpReply::onSocketReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &DirectHttpReply::onSocketDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &DirectHttpReply::onSocketError);
    const QString host = target.host(QUrl::FullyEncoded);
    if (secure) {
        // For https the request head is written only after the TLS handshake succeeds; for http it
        // is written on connected.
        m_socket->setSslConfiguration(request().sslConfiguration());
        connect(m_socket, &QSslSocket::encrypted, this, [this] {
            emit encrypted();
            sendRequest();
        });
        connect(m_socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
                [this](const QList<QSslError> &errors) {
                    emit sslErrors(errors);
                    // A slot on sslErrors may abort the reply, which clears m_socket. The ignore
                    // settings from ignoreSslErrors decide whether the handshake goes on; with
                    // neither set, the handshake fails and onSocketError reports it.
                    if (!m_socket)
                        return;
                    if (m_ignoreAllSslErrors)
                        m_socket->ignoreSslErrors();
                    else if (!m_ignoredSslErrors.isEmpty())
                        m_socket->ignoreSslErrors(m_ignoredSslErrors);
                });
        // port(443) and port(80) supply the default when the URL names no port.
        m_socket->connectToHostEncrypted(host, quint16(target.port(443)));
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, &DirectHttpReply::sendRequest);
        m_socket->connectToHost(host, quint16(target.port(80)));
    }
}

void DirectHttpReply::sendRequest()
{
    const QUrl target = url();
    QByteArray path =
        target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!path.startsWith('/'))
        path.prepend('/');
    QByteArray host = target.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal is bracketed, so "::1" becomes "[::1]". A non-default port is appended, as
    // in "h:8443".
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = target.scheme() == QLatin1String("https") ? 443 : 80;
    if (target.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(target.port());

    QByteArray head = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool userAgent = false;
    // The caller's raw headers are copied as given. Host, Connection and Accept-Encoding are
    // skipped because this code always writes its own.
    for (const QByteArray &name : request().rawHeaderList()) {
        // The connection and the body's encoding are this reply's business.
        const QByteArray lower = name.toLower();
        const QByteArray value = request().rawHeader(name);
        if (lower == "host" || lower == "connection" || lower == "accept-encoding")
            continue;
        // A line break would start a header (or a request) of its own.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') ||
            value.contains('\n'))
            continue;
        userAgent = userAgent || lower == "user-agent";
        head += name + ": " + value + "\r\n";
    }
    // A default User-Agent is added only when the caller set none.
    if (!userAgent)
        head += "User-Agent: Mozilla/5.0\r\n";
    // "identity" means the body needs no decoding (applyHead rejects any other Content-Encoding).
    // "close" lets an unframed body end when the server closes the connection, and the connection
    // is never reused.
    head += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    // The stage becomes Head before the write, so any answer that arrives is parsed as a reply
    // head.
    m_stage = Stage::Head;
    m_socket->write(head);
}

void DirectHttpReply::onSocketReadyRead()
{
    // While the stage is Head, readHead returns true when it needs more lines and false after
    // fail. Once applyHead has switched to Body, body bytes that arrived with the head get a
    // delivery queued below.
    if (m_stage == Stage::Head && !readHead())
        return;
    // The socket reports every few kilobytes it decrypts; the reader hears
    // once per batch, after the socket has taken in all that was waiting.
    if (m_stage == Stage::Body && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &DirectHttpReply::deliverQueued, Qt::QueuedConnection);
    }
}

void DirectHttpReply::deliverQueued()
{
    // The flag is cleared before processing, so a readyRead that arrives during processBody queues
    // the next batch.
    m_deliveryQueued = false;
    if (m_stage == Stage::Body)
        processBody();
}

void DirectHttpReply::processBody()
{
    // A false result means fail has already ended the reply.
    if (m_framing == Framing::Chunked && !decodeChunks())
        return;
    deliver();
}

bool DirectHttpReply::readHead()
{
    while (m_socket && m_socket->canReadLine()) {
        const QByteArray raw = m_socket->readLine(kMaxHeadBytes);
        m_headBytes += raw.size();
        // A line without '\n' means readLine stopped at its limit. A head whose bytes pass
        // kMaxHeadBytes, or whose header count passes kMaxHeadLines, also fails.
        if (!raw.endsWith('\n') || m_headBytes > kMaxHeadBytes ||
            m_headers.size() > kMaxHeadLines) {
            fail(ProtocolFailure, QStringLiteral("Protocol error: reply head too large"));
            return false;
        }
        // Both CRLF and a bare LF are accepted as line ends.
        const QByteArray line = raw.endsWith("\r\n") ? raw.chopped(2) : raw.chopped(1);
        if (m_status == 0 && line.isEmpty())
            continue; // stray line ends before the status line
        if (m_status == 0) {
            if (!parseStatusLine(line, &m_status, &m_reason)) {
                fail(ProtocolFailure, QStringLiteral("Protocol error: bad status line"));
                return false;
            }
            continue;
        }
        if (!line.isEmpty()) {
            const int colon = line.indexOf(':');
            if (colon <= 0) {
                fail(ProtocolFailure, QStringLiteral("Protocol error: bad header line"));
                return false;
            }
            // The line is split at the first colon and both parts are trimmed, so "Content-Length:
            // 42 " becomes ("Content-Length", "42").
            m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            continue;
        }
        // End of a head. An interim answer (100 Continue) is followed by the real one.
        if (m_status < 200) {
            // For 100 Continue followed by 200 OK, the first head's status and headers are
            // dropped; m_headBytes keeps counting across both heads.
            m_status = 0;
            m_headers.clear();
            continue;
        }
        return applyHead();
    }
    // A too-long line with no '\n' never satisfies canReadLine, so the waiting byte count catches
    // it.
    if (m_socket && m_socket->bytesAvailable() > kMaxHeadBytes) {
        fail(ProtocolFailure, QStringLiteral("Protocol error: reply head too large"));
        return false;
    }
    return true;
}

bool DirectHttpReply::applyHead()
{
    bool chunked = false;
    bool encodedTransfer = false;
    qint64 length = -1;
    for (const auto &header : qAsConst(m_headers)) {
        const QByteArray name = header.first.toLower();
        if (name == "transfer-encoding") {
            encodedTransfer = true;
            // Any Transfer-Encoding rules out length framing. Only one whose value ends in
            // "chunked" is decoded, and with several such headers the last one decides.
            chunked = header.second.toLower().trimmed().endsWith("chunked");
        } else if (name == "content-length") {
            qint64 value = -1;
            // Repeated Content-Length headers must agree: "42" twice passes, "42" then "43" fails.
            if (!parseLength(header.second, &value) || (length >= 0 && value != length)) {
                fail(ProtocolFailure, QStringLiteral("Protocol error: bad Content-Length"));
                return false;
            }
            length = value;
        } else if (name == "content-encoding" && header.second.toLower() != "identity") {
            fail(ProtocolFailure, QStringLiteral("Protocol error: unsupported Content-Encoding"));
            return false;
        }
    }

    // Repeated headers are joined as Qt's engine does.
    QList<QByteArray> names; // lower case, in order of appearance
    QList<QPair<QByteArray, QByteArray>> joined;
    for (const auto &header : qAsConst(m_headers)) {
        const QByteArray name = header.first.toLower();
        // With a Transfer-Encoding present, Content-Length is left out of the headers the reader
        // sees.
        if (encodedTransfer && name == "content-length")
            continue; // the length of the encoded transfer, not of the body
        const int seen = names.indexOf(name);
        if (seen < 0) {
            names.append(name);
            joined.append(header);
        } else {
            // The first spelling of the name is kept, so "Accept: a" then "accept: b" become
            // "Accept: a, b".
            joined[seen].second += ", " + header.second;
        }
    }
    for (const auto &header : qAsConst(joined))
        setRawHeader(header.first, header.second);
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_reason);
    if (isRedirect(m_status) && hasRawHeader("Location"))
        setAttribute(QNetworkRequest::RedirectionTargetAttribute,
                     QUrl::fromEncoded(rawHeader("Location")));

    // Chunked framing wins. Length framing applies only when there is no Transfer-Encoding.
    // Otherwise the body runs until the server closes.
    if (chunked) {
        m_framing = Framing::Chunked;
    } else if (!encodedTransfer && length >= 0) {
        m_framing = Framing::Length;
        m_contentLength = length;
    } else {
        m_framing = Framing::UntilClose;
    }
    // 204 and 304 have no body whatever the headers say; a length of 0 makes the first delivery
    // complete them.
    if (m_status == 204 || m_status == 304) {
        m_framing = Framing::Length;
        m_contentLength = 0;
    }
    m_stage = Stage::Body;
    emit metaDataChanged();
    // A slot on metaDataChanged may abort the reply; the result tells readHead whether to go on.
    return m_stage == Stage::Body;
}

bool DirectHttpReply::decodeChunks()
{
    // All waiting bytes move into m_chunkRaw. pos marks how far parsing got, and the parsed prefix
    // is removed after the loop.
    if (m_socket)
        m_chunkRaw += m_socket->readAll();
    int pos = 0;
    auto takeLine = [&](QByteArray *line) {
        const int end = m_chunkRaw.indexOf('\n', pos);
        if (end < 0)
            return false;
        *line = m_chunkRaw.mid(pos, end - pos);
        if (line->endsWith('\r'))
            line->chop(1);
        pos = end + 1;
        return true;
    };
    bool ok = true;
    while (ok && m_chunkStage != ChunkStage::Done) {
        QByteArray line;
        if (m_chunkStage == ChunkStage::Size) {
            if (!takeLine(&line))
                break;
            const int semicolon = line.indexOf(';');
            const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool parsed = false;
            // The size is hex, and extensions after ';' are ignored, so "1a;x=y" gives 26. More
            // than 15 digits is rejected, which keeps the value inside qint64.
            m_chunkLeft = digits.size() <= 15 ? digits.toLongLong(&parsed, 16) : -1;
            if (!parsed || m_chunkLeft < 0) {
                ok = false;
                break;
            }
            // A zero size ends the data and starts the trailer.
            m_chunkStage = m_chunkLeft == 0 ? ChunkStage::Trailer : ChunkStage::Data;
        } else if (m_chunkStage == ChunkStage::Data) {
            // A chunk may span several socket batches; this takes whatever has arrived, up to the
            // chunk's remainder.
            const qint64 take = std::min<qint64>(m_chunkLeft, m_chunkRaw.size() - pos);
            if (take <= 0)
                break;
            m_pending.append(m_chunkRaw.constData() + pos, int(take));
            m_bodyTaken += take;
            pos += int(take);
            m_chunkLeft -= take;
            if (m_chunkLeft == 0)
                m_chunkStage = ChunkStage::DataEnd;
        } else if (m_chunkStage == ChunkStage::DataEnd) {
            if (!takeLine(&line))
                break;
            // The data must be followed by an empty line, or decoding fails.
            ok = line.isEmpty();
            m_chunkStage = ChunkStage::Size;
        } else if (m_chunkStage == ChunkStage::Trailer) {
            if (!takeLine(&line))
                break;
            // Trailer lines are skipped until the empty line that ends the body.
            if (line.isEmpty())
                m_chunkStage = ChunkStage::Done;
        }
    }
    m_chunkRaw.remove(0, pos);
    // In the Data stage everything waiting was taken, so any leftover here is an incomplete line,
    // and that must stay under kMaxChunkLine.
    if (ok && m_chunkStage != ChunkStage::Data && m_chunkRaw.size() > kMaxChunkLine)
        ok = false;
    if (!ok) {
        fail(ProtocolFailure, QStringLiteral("Protocol error: bad chunked encoding"));
        return false;
    }
    return true;
}

qint64 DirectHttpReply::directAvailable() const
{
    // Counts socket bytes the reader may take straight; chunked bodies always go through
    // m_pending. Length framing stops at the body's end, so with a length of 1000, 900 bytes taken
    // and 300 waiting, it returns 100.
    if (m_stage != Stage::Body || m_framing == Framing::Chunked || !m_socket)
        return 0;
    const qint64 waiting = m_socket->bytesAvailable();
    if (m_framing == Framing::Length)
        return std::min(waiting, m_contentLength - m_bodyTaken);
    return waiting;
}

void DirectHttpReply::deliver()
{
    const qint64 now = arrived();
    // readyRead is emitted only when arrived grew, so a batch that held only chunk framing stays
    // silent.
    if (now > m_lastArrived) {
        m_lastArrived = now;
        emit readyRead();
        // The reader may abort inside readyRead or downloadProgress; fail then sets Done and the
        // rest is skipped.
        if (m_stage != Stage::Body)
            return; // the reader aborted or closed the reply
        // The first report always goes out; later ones wait at least kProgressIntervalMs.
        if (!m_progressChoke.isValid() || m_progressChoke.hasExpired(kProgressIntervalMs)) {
            m_progressChoke.start();
            emit downloadProgress(now, m_framing == Framing::Length ? m_contentLength : -1);
        }
        if (m_stage != Stage::Body)
            return;
    }
    // An UntilClose body never completes here; onSocketDisconnected ends it.
    const bool done = m_framing == Framing::Length    ? arrived() >= m_contentLength
                      : m_framing == Framing::Chunked ? m_chunkStage == ChunkStage::Done
                                                      : false;
    if (done)
        complete();
}

void DirectHttpReply::onSocketDisconnected()
{
    if (m_stage == Stage::Done || !m_socket)
        return;
    // Whatever arrived before the close still counts.
    if (m_stage == Stage::Head)
        readHead();
    if (m_stage == Stage::Body)
        processBody();
    if (m_stage == Stage::Done)
        return;
    // A close is the normal end only for UntilClose. For Length or Chunked framing it means the
    // body was cut short, and a close while connecting or reading the head also fails.
    if (m_stage == Stage::Body && m_framing == Framing::UntilClose)
        complete();
    else
        fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void DirectHttpReply::onSocketError()
{
    if (!m_socket || m_stage == Stage::Done)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // A remote close is treated as a disconnect, so an UntilClose body still completes; the Done
    // guard stops a second report.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onSocketDisconnected();
        return;
    }
    fail(errorForSocket(error), m_socket->errorString());
}

void DirectHttpReply::complete()
{
    // Bytes the reader has not taken yet outlive the socket.
    if (m_socket && m_framing != Framing::Chunked) {
        // Unread body bytes are copied into m_pending before the socket goes, so the reader can
        // still read them after finished. A failed read counts as zero bytes.
        const qint64 left = directAvailable();
        if (left > 0) {
            const int old = m_pending.size();
            m_pending.resize(old + int(left));
            const qint64 got = m_socket->read(m_pending.data() + old, left);
            m_pending.resize(old + int(std::max<qint64>(got, 0)));
            m_bodyTaken += std::max<qint64>(got, 0);
        }
    }
    releaseSocket();
    m_stage = Stage::Done;
    setFinished(true);
    // The last report carries the received count as the total when the
    // length was not announced, as Qt's engine does.
    emit downloadProgress(m_bodyTaken,
                          m_framing == Framing::Length ? m_contentLength : m_bodyTaken);
    // An HTTP error status still delivers its body, then sets the error from errorForStatus;
    // errorOccurred comes before finished.
    if (m_status >= 400) {
        const NetworkError code = errorForStatus(m_status);
        const QString text = QStringLiteral("Error transferring %1 - server replied: %2")
                                 .arg(url().toString(), QString::fromLatin1(m_reason));
        setError(code, text);
        emit errorOccurred(code);
    }
    emit readChannelFinished();
    emit finished();
}

void DirectHttpReply::fail(NetworkError code, const QString &text)
{
    // Once Done, fail does nothing, so aborting a finished reply emits no signal.
    if (m_stage == Stage::Done)
        return;
    releaseSocket();
    m_stage = Stage::Done;
    setError(code, text);
    setFinished(true);
    emit errorOccurred(code);
    emit finished();
}

void DirectHttpReply::releaseSocket()
{
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    // m_socket is cleared first, so slots reached during abort see no socket. Disconnecting stops
    // this reply's slots, and deleteLater lets this run from inside a socket signal.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void DirectHttpReply::abort()
{
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void DirectHttpReply::close()
{
    abort();
    // The transfer is ended through abort before the device itself is closed.
    QNetworkReply::close();
}

qint64 DirectHttpReply::bytesAvailable() const
{
    // Readable bytes are the sum of QIODevice's own buffer, the unread part of m_pending and the
    // directly readable socket bytes.
    return QNetworkReply::bytesAvailable() + (m_pending.size() - m_pendingPos) + directAvailable();
}

qint64 DirectHttpReply::readData(char *data, qint64 maxSize)
{
    qint64 done = 0;
    // m_pending is served first and the socket second, which keeps body order.
    if (m_pendingPos < m_pending.size()) {
        done = std::min<qint64>(maxSize, m_pending.size() - m_pendingPos);
        memcpy(data, m_pending.constData() + m_pendingPos, size_t(done));
        m_pendingPos += done;
        // A drained m_pending is cleared so it does not keep growing.
        if (m_pendingPos == m_pending.size()) {
            m_pending.clear();
            m_pendingPos = 0;
        }
    }
    const qint64 direct = std::min(maxSize - done, directAvailable());
    if (direct > 0) {
        const qint64 got = m_socket->read(data + done, direct);
        if (got > 0) {
            m_bodyTaken += got;
            done += got;
        }
    }
    // -1 means the end of the body; 0 means nothing has arrived yet.
    if (done == 0 && m_stage == Stage::Done)
        return -1;
    return done;
}

void DirectHttpReply::ignoreSslErrors()
{
    // Applied when the socket reports sslErrors (see start).
    m_ignoreAllSslErrors = true;
}

void DirectHttpReply::ignoreSslErrorsImplementation(const QList<QSslError> &errors)
{
    m_ignoredSslErrors = errors;
}

void DirectHttpReply::sslConfigurationImplementation(QSslConfiguration &configuration) const
{
    // Gives the live socket's configuration while it exists, otherwise the request's.
    configuration = m_socket ? m_socket->sslConfiguration() : request().sslConfiguration();
}

void DirectHttpReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    // Keeps the socket's buffer limit in step with the reply's.
    if (m_socket)
        m_socket->setReadBufferSize(size);
}

QNetworkReply::NetworkError DirectHttpReply::errorForStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return ProtocolInvalidOperationError;
    case 401:
        return AuthenticationRequiredError;
    case 403:
        return ContentAccessDenied;
    case 404:
        return ContentNotFoundError;
    case 405:
        return ContentOperationNotPermittedError;
    case 407:
        return ProxyAuthenticationRequiredError;
    case 409:
        return ContentConflictError;
    case 410:
        return ContentGoneError;
    case 500:
        return InternalServerError;
    case 501:
        return OperationNotImplementedError;
    case 503:
        return ServiceUnavailableError;
    default:
        // Any other status above 500 maps to UnknownServerError and the rest to
        // UnknownContentError, so 502 gives UnknownServerError and 429 gives UnknownContentError.
        return status > 500 ? UnknownServerError : UnknownContentError;
    }
}
