/*
 * Answers a map web view's questions about where it may go and turns its load failures into
 * sentences for the user. Main-frame navigations and new-window requests are both settled by
 * MapAddress::isAllowed against the address stored at construction, so the two cannot disagree
 * about which site is the map. Three entry points share the failure signal: loadFailed filters and
 * translates, the other two emit fixed texts. The stored address never changes, so calls may come
 * in any order.
 */
#include "Kivora/Map/MapBrowserCoordinator.h"

#include "Kivora/Map/MapAddress.h"

#include <QLoggingCategory>

namespace kivora {

namespace {

Q_LOGGING_CATEGORY(lcMapBrowser, "com.veltrin.kivora.MapBrowser")

// Chromium's network error codes the map page names in words.
enum MapNetworkError {
    mapErrorTimedOut = -7,
    mapErrorConnectionClosed = -100,
    mapErrorConnectionReset = -101,
    mapErrorConnectionRefused = -102,
    mapErrorConnectionAborted = -103,
    mapErrorConnectionFailed = -104,
    mapErrorNameNotResolved = -105,
    mapErrorInternetDisconnected = -106,
    mapErrorAddressUnreachable = -109,
    mapErrorConnectionTimedOut = -118,
    mapErrorEmptyResponse = -324,
};

// The code is tried first and the domain only when no listed code matches, so the more exact
// sentence wins: ConnectionErrorDomain with -118 gives the time-out text, while the same domain
// with an unlisted code gives the general connection sentence.
QString mapFailureSentence(MapBrowserCoordinator::ErrorDomain domain, int code)
{
    switch (code) {
    case mapErrorInternetDisconnected:
        return QStringLiteral("似乎已断开与互联网的连接。");
    case mapErrorNameNotResolved:
        return QStringLiteral("未能找到使用指定主机名的服务器。");
    case mapErrorTimedOut:
    case mapErrorConnectionTimedOut:
        return QString::fromUtf8(MapBrowserCoordinator::timedOutText);
    case mapErrorConnectionClosed:
    case mapErrorConnectionReset:
    case mapErrorConnectionRefused:
    case mapErrorConnectionAborted:
    case mapErrorConnectionFailed:
    case mapErrorAddressUnreachable:
    case mapErrorEmptyResponse:
        return QStringLiteral("未能连接到服务器。");
    default:
        break;
    }
    switch (domain) {
    case MapBrowserCoordinator::ErrorDomain::DnsErrorDomain:
        return QStringLiteral("未能找到使用指定主机名的服务器。");
    case MapBrowserCoordinator::ErrorDomain::CertificateErrorDomain:
        return QStringLiteral("此服务器的证书无效，无法安全地连接。");
    case MapBrowserCoordinator::ErrorDomain::ConnectionErrorDomain:
        return QStringLiteral("未能连接到服务器。");
    default:
        return QStringLiteral("网页加载失败。");
    }
}

} // namespace

MapBrowserCoordinator::MapBrowserCoordinator(QObject *parent)
    : MapBrowserCoordinator(MapAddress::current(), parent)
{
}

MapBrowserCoordinator::MapBrowserCoordinator(const QUrl &mapAddress, QObject *parent)
    : QObject(parent), m_mapAddress(mapAddress)
{
}

bool MapBrowserCoordinator::allowsNavigation(const QUrl &address, bool mainFrame) const
{
    if (!mainFrame)
        return true;
    // Scheme and host decide, so a main-frame address that is empty or not HTTPS, such as
    // about:blank, is refused too.
    const bool allowed = MapAddress::isAllowed(address, m_mapAddress);
    if (!allowed)
        qCInfo(lcMapBrowser) << "Refused a navigation away from the map site to" << address.host();
    return allowed;
}

bool MapBrowserCoordinator::loadsNewWindowInPlace(const QUrl &address) const
{
    return MapAddress::isAllowed(address, m_mapAddress);
}

void MapBrowserCoordinator::loadFailed(ErrorDomain domain, int code, const QString &engineText)
{
    // Both parts must match: -3 in another domain is not taken for a cancelled load.
    if (domain == ErrorDomain::InternalErrorDomain && code == cancelledErrorCode)
        return;
    if (domain == ErrorDomain::HttpStatusCodeDomain || domain == ErrorDomain::NoErrorDomain)
        return;
    qCWarning(lcMapBrowser) << "The map page failed to load:" << domain << code << engineText;
    emit failure(failureText(domain, code));
}

void MapBrowserCoordinator::contentProcessEnded()
{
    emit failure(QString::fromUtf8(processEndedText));
}

void MapBrowserCoordinator::loadTimedOut()
{
    emit failure(QString::fromUtf8(timedOutText));
}

QString MapBrowserCoordinator::failureText(ErrorDomain domain, int code)
{
    return mapFailureSentence(domain, code);
}

} // namespace kivora
