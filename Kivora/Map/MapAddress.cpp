#include "Kivora/Map/MapAddress.h"

#include <QLoggingCategory>

namespace kivora {

namespace {

Q_LOGGING_CATEGORY(lcMapAddress, "com.veltrin.kivora.Map")

// The host as the check compares it: lower-cased and in its encoded (punycode) form, so a
// name typed in Unicode and the same name in ASCII compare equal, and a Unicode look-alike
// never equals an ASCII host.
QString comparableMapHost(const QUrl &url)
{
    return url.host(QUrl::FullyEncoded).toLower();
}

/// The site a test made current; GUI thread, like the map page.
std::optional<QUrl> &testSite()
{
    static std::optional<QUrl> site;
    return site;
}

} // namespace

QUrl MapAddress::current()
{
    return testSite().value_or(QUrl(QString::fromLatin1(defaultAddress)));
}

QUrl MapAddress::useForTests(const std::optional<QString> &address)
{
    testSite().reset();
    if (address) {
        const QUrl url(*address, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            testSite() = url;
        else
            qCWarning(lcMapAddress) << "The test map address" << *address << "is not an HTTPS address; using"
                                    << defaultAddress;
    }
    return current();
}

bool MapAddress::isAllowed(const QUrl &address, const QUrl &mapAddress)
{
    if (address.isEmpty() || !address.isValid())
        return false;
    if (address.scheme() != QLatin1String("https"))
        return false;
    const QString host = comparableMapHost(address);
    const QString mapHost = comparableMapHost(mapAddress);
    if (host.isEmpty() || mapHost.isEmpty())
        return false;
    return host == mapHost || host.endsWith(QLatin1Char('.') + mapHost);
}

} // namespace kivora
