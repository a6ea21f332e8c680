/*
 * Tests DirectHttpReply, an HTTP client reply, against local servers that send scripted bytes over
 * plain TCP and over TLS. ScriptedServer waits for a full request head on each connection, then
 * writes its pieces one at a time with a pause between them, so the reply has to handle heads,
 * lengths and chunks split at arbitrary points. Recorder logs every signal the reply emits, in
 * order, and waitFinished blocks until the reply ends. The tests then compare error, status,
 * headers, body and signal order. The last test checks which requests DirectAccessManager hands to
 * the direct reply, and that the manager's own finished signal still fires.
 */
#include "cloudfixture.h"
#include "online/directaccessmanager.h"
#include "online/directhttpreply.h"

#include <QSslConfiguration>

#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace
{

// HTTP server (over TLS when asked) that answers each connection with
// scripted pieces, a short pause between them, then closes the connection
// unless told not to.
class ScriptedServer : public QTcpServer
{
public:
    // Raw bytes sent in order after the request head; an empty list sends nothing before the close
    // step.
    QList<QByteArray> pieces;
    // When false the connection stays open after the last piece, so the reply must find the end of
    // the body from the length, the chunking or the status rather than from a close.
    bool closeAfter = true;
    // Every byte received on every connection, appended and never cleared; requestBytes compares
    // it whole after making a single connection.
    QByteArray request;

    // Listening on the default port 0 lets the system pick a free local port, which url() reads
    // back through serverPort().
    explicit ScriptedServer(bool secure = false) : m_secure(secure)
    {
        listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path = QStringLiteral("/pkg.zip")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_secure ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(serverPort())
                        .arg(path));
    }
    // A request for `target` that trusts the test authority.
    QNetworkRequest trustingRequest(const QUrl &target) const
    {
        QNetworkRequest request(target);
        // Starts from the default TLS settings and replaces only the authority list with the test
        // authority, so the test certificate passes verification; for a plain URL the setting goes
        // unused.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(cloudtest::dataFile("cloud-test-ca.pem")));
        request.setSslConfiguration(tls);
        return request;
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        // A QSslSocket serves both modes, since without startServerEncryption it carries plain
        // TCP; it is parented to the server, so it is deleted with the server.
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(handle);
        // For a TLS socket readyRead reports only decrypted bytes, so the head check below sees
        // plain HTTP in both modes.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            request += socket->readAll();
            // The script starts once the collected bytes end with the blank line that closes a
            // request head; a head split over several reads waits for its last part.
            if (request.endsWith("\r\n\r\n"))
                send(socket, 0);
        });
        if (m_secure) {
            // The certificate and key are set before startServerEncryption, which begins the
            // handshake.
            socket->setLocalCertificate(cloudtest::dataFile("cloud-test-server.pem"));
            socket->setPrivateKey(cloudtest::dataFile("cloud-test-server.key"));
            socket->startServerEncryption();
        }
    }

private:
    // Sends piece `index` and schedules the next one 15 ms later, so each piece normally arrives
    // in its own read; with three pieces, the last is written 30 ms after the head arrives and the
    // close step runs at about 45 ms.
    void send(QSslSocket *socket, int index)
    {
        if (index == pieces.size()) {
            socket->flush();
            // disconnectFromHost waits for pending bytes to be written before closing, so the last
            // piece is not cut off.
            if (closeAfter)
                socket->disconnectFromHost();
            return;
        }
        socket->write(pieces.at(index));
        socket->flush();
        // The socket is the timer's context, so if the socket is destroyed the pending step is
        // dropped.
        QTimer::singleShot(15, socket, [this, socket, index] { send(socket, index + 1); });
    }

    // Chooses TLS for each accepted connection and the scheme used by url().
    bool m_secure = false;
};

// Everything a reply reports, in order, with the body its reader took.
struct Recorder {
    // One entry per signal (meta, data, progress, error or finished), so tests can check order,
    // such as data being followed by progress.
    QStringList events;
    QByteArray body;
    // Each downloadProgress pair of received and total bytes, in the order emitted.
    QList<QPair<qint64, qint64>> progress;
    // The tests require exactly one finished signal, even after a later abort or close.
    int finished = 0;

    // With readOnArrival false, data stays in the reply's buffer until finished, which checks that
    // an unread body is kept.
    void attach(QNetworkReply *reply, bool readOnArrival = true)
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged,
                         [this] { events << QStringLiteral("meta"); });
        QObject::connect(reply, &QNetworkReply::readyRead, [this, reply, readOnArrival] {
            events << QStringLiteral("data");
            if (readOnArrival)
                body += reply->readAll();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, [this](qint64 got, qint64 total) {
            events << QStringLiteral("progress");
            progress.append({got, total});
        });
        QObject::connect(reply, &QNetworkReply::errorOccurred,
                         [this] { events << QStringLiteral("error"); });
        QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
            events << QStringLiteral("finished");
            ++finished;
            // Reading at finished collects whatever the readyRead handler left, so both reader
            // modes end up with the whole body.
            body += reply->readAll();
        });
    }
};

// Returns at once for a reply that has already finished, because its finished signal would not
// fire again and the spy would only time out.
bool waitFinished(QNetworkReply *reply, int ms = 5000)
{
    if (reply->isFinished())
        return true;
    QSignalSpy spy(reply, &QNetworkReply::finished);
    return spy.wait(ms);
}

} // namespace

class TestDirectHttpReply : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        // The error column is an int so rows can hold different QNetworkReply codes; a status of 0
        // means the reply is expected to report no status code.
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("length"); // Content-Length header, -1 when absent
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("secure");

        // The 200 status line that most rows put in front of their own headers.
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        // Every answer once over plain TCP and once over TLS, whose end of a
        // connection takes another path through the socket.
        for (const bool secure : {false, true}) {
            // The suffix keeps row names unique between the two passes.
            const char *over = secure ? " (TLS)" : "";
            // The header name is split across pieces and the connection stays open, so the reply
            // must join the head across reads and end after exactly 10 bytes.
            QTest::addRow("length, split, connection kept open%s", over)
                << QList<QByteArray>{ok + "Content-Le", "ngth: 10\r\n\r\n0123", "456789"} << false
                << 0 << QByteArray("0123456789") << 200 << qint64(10) << QString() << secure;
            // Content-Length 4 is followed by nine bytes: only abcd is kept, and the five extra
            // bytes must not reach the body.
            QTest::addRow("bytes beyond the length are dropped%s", over)
                << QList<QByteArray>{ok + "Content-Length: 4\r\n\r\nabcdEXTRA"} << true << 0
                << QByteArray("abcd") << 200 << qint64(4) << QString() << secure;
            // Chunks of 4 and 6 bytes make the 10-byte body. The first piece breaks inside the
            // chunk extension, the second inside the 6-byte chunk, and the trailer after the 0
            // chunk ends the body. The Content-Length of 99 is expected to be dropped, so length
            // is -1.
            QTest::addRow("chunked with extension and trailer; its Content-Length ignored%s", over)
                << QList<QByteArray>{ok + "Transfer-Encoding: chunked\r\nContent-Length: "
                                          "99\r\n\r\n4;x",
                                     "=y\r\nabcd\r\n6\r\nefg", "hij\r\n0\r\nX-T: 1\r\n\r\n"}
                << false << 0 << QByteArray("abcdefghij") << 200 << qint64(-1) << QString()
                << secure;
            // An HTTP/1.0 answer with no length: the 5 bytes end only when the server closes, and
            // the last progress report is then (5, 5).
            QTest::addRow("no length: body ends with the connection%s", over)
                << QList<QByteArray>{"HTTP/1.0 200 OK\r\n\r\nhel", "lo"} << true << 0
                << QByteArray("hello") << 200 << qint64(-1) << QString() << secure;
            // A 100 head comes first in the same piece; only the 200 head after it is expected to
            // be reported.
            QTest::addRow("interim 100 answer skipped%s", over)
                << QList<QByteArray>{"HTTP/1.1 100 Continue\r\n\r\n" + ok +
                                     "Content-Length: 2\r\n\r\nok"}
                << true << 0 << QByteArray("ok") << 200 << qint64(2) << QString() << secure;
            // 204 carries no body, so the reply has to finish while the connection stays open.
            QTest::addRow("204 ends without a body or a close%s", over)
                << QList<QByteArray>{"HTTP/1.1 204 No Content\r\n\r\n"} << false << 0
                << QByteArray() << 204 << qint64(-1) << QString() << secure;
            // The Location value is expected back unchanged as a relative URL, not resolved
            // against the request.
            QTest::addRow("relative redirect target as sent%s", over)
                << QList<QByteArray>{"HTTP/1.1 302 Found\r\nLocation: /next/a.zip?x=1\r\n"
                                     "Content-Length: 0\r\n\r\n"}
                << true << 0 << QByteArray() << 302 << qint64(0)
                << QStringLiteral("/next/a.zip?x=1") << secure;
            // An error status still delivers its body and reports its code.
            QTest::addRow("404 keeps its body%s", over)
                << QList<QByteArray>{"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}
                << true << int(QNetworkReply::ContentNotFoundError) << QByteArray("gone") << 404
                << qint64(4) << QString() << secure;
            QTest::addRow("503%s", over)
                << QList<QByteArray>{"HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n"} << true
                << int(QNetworkReply::ServiceUnavailableError) << QByteArray() << 503 << qint64(0)
                << QString() << secure;
            // 4 of 10 announced bytes arrive before the close; the partial body is kept and the
            // error reports the early close.
            QTest::addRow("closed before the whole length%s", over)
                << QList<QByteArray>{ok + "Content-Length: 10\r\n\r\n0123"} << true
                << int(QNetworkReply::RemoteHostClosedError) << QByteArray("0123") << 200
                << qint64(10) << QString() << secure;
            // The chunk announces 8 bytes, but only 3 arrive before the close.
            QTest::addRow("closed inside a chunk%s", over)
                << QList<QByteArray>{ok + "Transfer-Encoding: chunked\r\n\r\n8\r\nabc"} << true
                << int(QNetworkReply::RemoteHostClosedError) << QByteArray("abc") << 200
                << qint64(-1) << QString() << secure;
            // No pieces: the server closes right after reading the request.
            QTest::addRow("closed without an answer%s", over)
                << QList<QByteArray>{} << true << int(QNetworkReply::RemoteHostClosedError)
                << QByteArray() << 0 << qint64(-1) << QString() << secure;
            QTest::addRow("not HTTP%s", over)
                << QList<QByteArray>{"SSH-2.0-OpenSSH\r\n\r\n"} << true
                << int(QNetworkReply::ProtocolFailure) << QByteArray() << 0 << qint64(-1)
                << QString() << secure;
            // 70 * 1024 = 71680 bytes of padding in one header line, with no close, so the reply
            // has to reject the head itself rather than wait for the connection to end.
            QTest::addRow("head too large%s", over)
                << QList<QByteArray>{ok + "X-Pad: " + QByteArray(70 * 1024, 'p') + "\r\n\r\n"}
                << false << int(QNetworkReply::ProtocolFailure) << QByteArray() << 0 << qint64(-1)
                << QString() << secure;
            // zz is not a hexadecimal size. The head before it was valid, so status 200 is
            // expected along with the failure.
            QTest::addRow("bad chunk size%s", over)
                << QList<QByteArray>{ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"}
                << false << int(QNetworkReply::ProtocolFailure) << QByteArray() << 200 << qint64(-1)
                << QString() << secure;
            // A negative length fails the head, so neither a status nor a length is reported.
            QTest::addRow("bad length%s", over)
                << QList<QByteArray>{ok + "Content-Length: -5\r\n\r\n"} << false
                << int(QNetworkReply::ProtocolFailure) << QByteArray() << 0 << qint64(-1)
                << QString() << secure;
            // This is expected to fail rather than deliver gzip bytes; requestBytes shows that the
            // reply asks for identity encoding.
            QTest::addRow("compressed body refused%s", over)
                << QList<QByteArray>{ok + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc"}
                << false << int(QNetworkReply::ProtocolFailure) << QByteArray() << 0 << qint64(-1)
                << QString() << secure;
        }
    }

    void answers()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, closeAfter);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(qint64, length);
        QFETCH(QString, redirect);
        QFETCH(bool, secure);

        ScriptedServer server(secure);
        server.pieces = pieces;
        server.closeAfter = closeAfter;
        // The request carries the test authority in both modes, so TLS rows complete the
        // handshake.
        DirectHttpReply reply(server.trustingRequest(server.url()));
        bool encrypted = false;
        connect(&reply, &QNetworkReply::encrypted, this, [&] { encrypted = true; });
        Recorder recorder;
        recorder.attach(&reply);
        QVERIFY(waitFinished(&reply));
        // Waiting 50 ms after finished lets any late signal arrive, so the checks below also catch
        // a second finished or a signal after it.
        QTest::qWait(50); // nothing more may follow
        QCOMPARE(encrypted, secure);

        QCOMPARE(int(reply.error()), error);
        QCOMPARE(recorder.finished, 1);
        QCOMPARE(recorder.events.last(), QStringLiteral("finished"));
        QCOMPARE(recorder.body, body);
        QCOMPARE(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
        // A missing Content-Length header compares as -1, matching the column's convention.
        QCOMPARE(announced.isValid() ? announced.toLongLong() : -1, length);
        QCOMPARE(reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString(),
                 redirect);
        // Order and progress are checked only for rows with a reported status and no head failure.
        // For the no-length row the last report must be (5, 5); for 204, which has no data, it
        // must be (0, 0).
        if (status >= 200 && error != int(QNetworkReply::ProtocolFailure)) {
            // Head first, data before its progress report, the end reported
            // once with the received count as total when none was announced.
            QCOMPARE(recorder.events.first(), QStringLiteral("meta"));
            const int firstData = recorder.events.indexOf(QStringLiteral("data"));
            if (firstData >= 0)
                QCOMPARE(recorder.events.at(firstData + 1), QStringLiteral("progress"));
            QVERIFY(!recorder.progress.isEmpty());
            // Only successful rows must end with the received count matching the total; failed
            // rows stop at whatever arrived.
            if (error == 0)
                QCOMPARE(recorder.progress.last(),
                         qMakePair(qint64(body.size()), length >= 0 ? length : body.size()));
        }
    }

    // The request line and headers the server sees; a header with a line
    // break is not sent.
    void requestBytes()
    {
        ScriptedServer server;
        server.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"};
        // Percent-encoding in the path is expected to be sent as is, and the fragment left out of
        // the request line.
        QNetworkRequest request(server.url(QStringLiteral("/dir/a%20b.zip?v=1#frag")));
        request.setRawHeader("X-Trace", "7");
        // A value containing CR LF would add a header of its own; the expected bytes contain
        // neither X-Bad nor X-Injected.
        request.setRawHeader("X-Bad", "1\r\nX-Injected: 1");
        DirectHttpReply reply(request);
        QVERIFY(waitFinished(&reply));
        // Exact expected bytes: Host with the listening port, the caller's header, then fixed
        // User-Agent, identity encoding and Connection: close.
        QCOMPARE(server.request, "GET /dir/a%20b.zip?v=1 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                     QByteArray::number(server.url().port()) +
                                     "\r\nX-Trace: 7\r\nUser-Agent: Mozilla/5.0\r\n"
                                     "Accept-Encoding: identity\r\nConnection: close\r\n\r\n");
    }

    // A body of several megabytes read on arrival, and the same body left
    // unread until the end: both readers get every byte.
    void largeBody_data()
    {
        QTest::addColumn<bool>("readOnArrival");
        QTest::newRow("read on arrival") << true;
        QTest::newRow("read at the end") << false;
    }
    void largeBody()
    {
        QFETCH(bool, readOnArrival);
        // 3 * 1024 * 1024 + 4097 = 3149825 bytes, which is not a multiple of the piece size.
        const QByteArray payload = cloudtest::packageBytes(3 * 1024 * 1024 + 4097);
        ScriptedServer server;
        server.closeAfter = false;
        server.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: " +
                         QByteArray::number(payload.size()) + "\r\n\r\n"};
        // 1,000,000-byte pieces give three full pieces and a last one of 149825 bytes, each sent
        // after its own 15 ms pause.
        for (int at = 0; at < payload.size(); at += 1000 * 1000)
            server.pieces << payload.mid(at, 1000 * 1000);
        DirectHttpReply reply{QNetworkRequest(server.url())};
        Recorder recorder;
        recorder.attach(&reply, readOnArrival);
        QVERIFY(waitFinished(&reply));
        QCOMPARE(reply.error(), QNetworkReply::NoError);
        QCOMPARE(recorder.body.size(), payload.size());
        QVERIFY(recorder.body == payload);
        // After finished, everything has been read out, so nothing is left buffered and a further
        // read returns empty.
        QCOMPARE(reply.bytesAvailable(), qint64(0));
        QCOMPARE(reply.read(1), QByteArray());
    }

    // Aborting or deleting a reply in the middle of its body ends it quietly.
    void stoppedMidBody()
    {
        ScriptedServer server;
        server.closeAfter = false;
        // 10 of 100 announced bytes arrive and the connection stays open, so only the abort can
        // end the reply.
        server.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123", "4567", "89"};
        auto *reply = new DirectHttpReply(QNetworkRequest(server.url()));
        Recorder recorder;
        recorder.attach(reply);
        // The reply is the context object, so abort runs inside the first readyRead.
        connect(reply, &QNetworkReply::readyRead, reply, &QNetworkReply::abort);
        QVERIFY(waitFinished(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(recorder.finished, 1);
        // A second abort and a close after the end must not emit finished again, which is checked
        // after 60 ms.
        reply->abort();
        reply->close();
        QTest::qWait(60);
        QCOMPARE(recorder.finished, 1);
        delete reply;

        // The QPointer becomes null when the reply is destroyed, so QTRY_VERIFY can poll for the
        // deleteLater issued from inside readyRead.
        QPointer<DirectHttpReply> deleted = new DirectHttpReply(QNetworkRequest(server.url()));
        connect(deleted, &QNetworkReply::readyRead, deleted, &QObject::deleteLater);
        QTRY_VERIFY(deleted.isNull());
        // The remaining pieces arrive 15 and 30 ms after the head, within this wait, when no reply
        // is left to receive them.
        QTest::qWait(60); // the rest of the answer arrives for nobody
    }

    void connectionRefused()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // Binding to a free port and closing again gives a local port with no listener, so the
        // connection is expected to be refused.
        closed.close();
        DirectHttpReply reply{
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)))};
        QVERIFY(waitFinished(&reply));
        QCOMPARE(reply.error(), QNetworkReply::ConnectionRefusedError);
    }

    // Over TLS: a server the configuration does not trust is reported through
    // sslErrors() and fails the reply, unless the reader ignores the errors;
    // with its authority trusted the body arrives unchanged.
    void tls_data()
    {
        QTest::addColumn<bool>("trustAuthority");
        QTest::addColumn<bool>("ignoreErrors");
        QTest::addColumn<bool>("expectErrors");
        QTest::addColumn<int>("error");
        QTest::newRow("trusted") << true << false << false << int(QNetworkReply::NoError);
        QTest::newRow("untrusted")
            << false << false << true << int(QNetworkReply::SslHandshakeFailedError);
        QTest::newRow("untrusted, ignored") << false << true << true << int(QNetworkReply::NoError);
    }
    void tls()
    {
        QFETCH(bool, trustAuthority);
        QFETCH(bool, ignoreErrors);
        QFETCH(bool, expectErrors);
        QFETCH(int, error);
        CloudEmulator emulator;
        QVERIFY(emulator.start(cloudtest::dataFile("cloud-test-server.pem"),
                               cloudtest::dataFile("cloud-test-server.key")));
        // 300 * 1024 = 307200 bytes, which is more than one TLS record can carry.
        emulator.config().packageData = QByteArray(300 * 1024, 'z');

        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Without the test authority, the server's certificate is expected to fail verification
        // under VerifyPeer.
        tls.setCaCertificates(
            trustAuthority ? QSslCertificate::fromPath(cloudtest::dataFile("cloud-test-ca.pem"))
                           : QList<QSslCertificate>());
        QNetworkRequest request(QUrl(emulator.packageUrl(QStringLiteral("p.zip"))));
        request.setSslConfiguration(tls);
        DirectHttpReply reply(request);
        int errorReports = 0;
        connect(&reply, &QNetworkReply::sslErrors, this, [&](const QList<QSslError> &errors) {
            // Only non-empty error lists count. Calling ignoreSslErrors from inside this handler
            // lets the handshake continue in the ignoring row.
            errorReports += errors.isEmpty() ? 0 : 1;
            if (ignoreErrors)
                reply.ignoreSslErrors();
        });
        Recorder recorder;
        recorder.attach(&reply);
        QVERIFY(waitFinished(&reply));
        QCOMPARE(errorReports > 0, expectErrors);
        QCOMPARE(int(reply.error()), error);
        // The body is compared only when the reply succeeded, whether through trust or through
        // ignored errors.
        if (error == int(QNetworkReply::NoError))
            QCOMPARE(recorder.body, emulator.config().packageData);
    }

    // Plain GETs go through the direct reply and still reach the manager's
    // own signals; everything else is left to Qt's engine.
    void managerChoosesTheEngine()
    {
        DirectAccessManager manager;
        const QUrl https(QStringLiteral("https://example.invalid/a.zip"));
        const QUrl http(QStringLiteral("http://example.invalid/a.zip"));
        // Plain GETs over https and http are read directly. Each later check changes one thing
        // from a plain GET: POST, another scheme, credentials in the URL, a redirect policy, a
        // proxy, a transfer timeout, or strict transport security.
        QVERIFY(manager.readsDirectly(QNetworkAccessManager::GetOperation, QNetworkRequest(https)));
        QVERIFY(manager.readsDirectly(QNetworkAccessManager::GetOperation, QNetworkRequest(http)));
        QVERIFY(
            !manager.readsDirectly(QNetworkAccessManager::PostOperation, QNetworkRequest(https)));
        QVERIFY(!manager.readsDirectly(QNetworkAccessManager::GetOperation,
                                       QNetworkRequest(QUrl(QStringLiteral("ftp://h/a.zip")))));
        QVERIFY(!manager.readsDirectly(
            QNetworkAccessManager::GetOperation,
            QNetworkRequest(QUrl(QStringLiteral("https://user:pw@example.invalid/a.zip")))));
        QNetworkRequest following(https);
        following.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::NoLessSafeRedirectPolicy);
        QVERIFY(!manager.readsDirectly(QNetworkAccessManager::GetOperation, following));
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy"), 3128));
        QVERIFY(
            !manager.readsDirectly(QNetworkAccessManager::GetOperation, QNetworkRequest(https)));
        // Proxy and strict transport security are reset so that later checks, and the real get
        // below, run without them.
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest timed(https);
        timed.setTransferTimeout(1000);
        QVERIFY(!manager.readsDirectly(QNetworkAccessManager::GetOperation, timed));
        manager.setStrictTransportSecurityEnabled(true);
        QVERIFY(
            !manager.readsDirectly(QNetworkAccessManager::GetOperation, QNetworkRequest(https)));
        manager.setStrictTransportSecurityEnabled(false);

        ScriptedServer server;
        server.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"};
        // The spy stores the manager's QNetworkReply * argument, which requires the type to be
        // registered as a meta-type.
        qRegisterMetaType<QNetworkReply *>();
        QSignalSpy managerFinished(&manager, &QNetworkAccessManager::finished);
        QNetworkReply *reply = manager.get(QNetworkRequest(server.url()));
        // The manager is expected to return the direct reply type for this plain GET.
        QVERIFY(qobject_cast<DirectHttpReply *>(reply));
        QVERIFY(managerFinished.wait(5000));
        // The manager's finished signal carries the same reply pointer that get returned.
        QCOMPARE(managerFinished.first().first().value<QNetworkReply *>(), reply);
        QCOMPARE(reply->readAll(), QByteArray("hi"));
        delete reply;
    }
};

// Creates a QCoreApplication without a GUI; its event loop drives the sockets, timers and signal
// spies.
QTEST_GUILESS_MAIN(TestDirectHttpReply)
#include "tst_directhttpreply.moc"
