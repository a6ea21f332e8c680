#pragma once

#include <QNetworkAccessManager>

// Access manager that reads plain GET requests on its own thread through
// DirectHttpReply (no network thread, no copy of the body between threads).
// Requests that need more of Qt's engine (other operations, a proxy, user
// credentials in the URL, automatic redirects, a cache, strict transport
// security, a transfer timeout) go through Qt's engine.
class DirectAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // Whether a request would be read by DirectHttpReply.
    bool readsDirectly(Operation op, const QNetworkRequest &request) const;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
