/*
 * Decides per request which engine reads it. createRequest hands a request to DirectHttpReply only
 * when readsDirectly finds a GET over http or https with a host, no user info, manual redirects,
 * no cache, no strict transport security, no transfer timeout and no real proxy; every other
 * request goes to QNetworkAccessManager.
 */
#include "directaccessmanager.h"

#include "directhttpreply.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>

bool DirectAccessManager::readsDirectly(Operation op, const QNetworkRequest &request) const
{
    const QUrl url = request.url();
    if (op != GetOperation || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    // The request's own redirect attribute wins; without it the manager's policy counts, so a
    // manager that follows redirects sends every GET to Qt's engine.
    const QVariant policy =
        request.attribute(QNetworkRequest::RedirectPolicyAttribute, int(redirectPolicy()));
    if (policy.toInt() != QNetworkRequest::ManualRedirectPolicy)
        return false;
    // Features of Qt's engine this reply does not have.
    if (cache() || isStrictTransportSecurityEnabled() || transferTimeout() > 0 ||
        request.transferTimeout() > 0)
        return false;

    // The proxy list is built the way Qt picks one: the manager's explicit proxy, else its
    // factory, else the application-wide factory. Any entry other than NoProxy rules the request
    // out.
    QList<QNetworkProxy> proxies;
    if (proxy().type() != QNetworkProxy::DefaultProxy)
        proxies << proxy();
    else if (proxyFactory())
        proxies = proxyFactory()->queryProxy(QNetworkProxyQuery(url));
    else
        proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy &candidate : qAsConst(proxies))
        if (candidate.type() != QNetworkProxy::NoProxy)
            return false;
    return true;
}

QNetworkReply *DirectAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                  QIODevice *outgoingData)
{
    if (readsDirectly(op, request))
        return new DirectHttpReply(request, this);
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}
