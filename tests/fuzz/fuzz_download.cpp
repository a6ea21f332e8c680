// The package download reply fed arbitrary server bytes over loopback. The
// first byte says in how many pieces the rest is sent; the server closes the
// connection after the last. Invariants: finished comes exactly once and
// nothing after it, progress never goes back, a reply without error holds
// exactly the announced length, and the reply ends in bounded time.
#include "online/directhttpreply.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace
{

// No reply may take longer than this once the server has closed.
constexpr qint64 kLimitMs = 10000;

class Server : public QTcpServer
{
public:
    QByteArray answer;
    int pieces = 1;

    Server() { listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto *request = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
            delete request;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (request->contains("\r\n\r\n") && !request->isEmpty()) {
                request->clear();
                send(socket, 0);
            }
        });
    }

private:
    void send(QTcpSocket *socket, int index)
    {
        const int step = (answer.size() + pieces - 1) / std::max(pieces, 1);
        const int from = index * step;
        if (from >= answer.size() || step == 0) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(answer.mid(from, step));
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(0, socket, [this, guard, index] {
            if (guard)
                send(guard, index + 1);
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ensureApplication();
    static Server server;
    FUZZ_CHECK(server.isListening());
    server.answer = QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    server.pieces = 1 + data[0] % 8;

    const QUrl url(QStringLiteral("http://127.0.0.1:%1/pkg.zip").arg(server.serverPort()));
    auto *reply = new DirectHttpReply(QNetworkRequest(url));
    int finished = 0;
    int afterFinished = 0;
    qint64 lastReceived = -1;
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        ++finished;
        body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        afterFinished += finished;
        body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        afterFinished += finished;
        FUZZ_CHECK(received >= lastReceived);
        lastReceived = received;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] { afterFinished += finished; });
    QObject::connect(reply, &QNetworkReply::errorOccurred, [&] { afterFinished += finished; });

    QElapsedTimer clock;
    clock.start();
    while (!finished && !clock.hasExpired(kLimitMs))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    FUZZ_CHECK(finished == 1); // else the reply hung
    // Anything still queued would arrive now.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    FUZZ_CHECK(finished == 1);
    FUZZ_CHECK(afterFinished == 0);

    if (reply->error() == QNetworkReply::NoError) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // 204 and 304 answers have no body whatever length they announce.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool bodyless = status == 204 || status == 304;
        if (length.isValid() && !bodyless && !reply->hasRawHeader("Transfer-Encoding"))
            FUZZ_CHECK(body.size() == length.toLongLong());
        FUZZ_CHECK(lastReceived == -1 || lastReceived == body.size());
    }
    delete reply;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
