#include "Kivora/Map/MapAddress.h"

#include "KivoraPlatform/Defaults/UserDefaults.h"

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

} // namespace

QUrl MapAddress::fromDefaults(const UserDefaults &defaults)
{
    const QUrl fallback(QString::fromLatin1(defaultAddress));
    const std::optional<QString> setting = defaults.optionalString(QString::fromLatin1(settingKey));
    if (!setting)
        return fallback;
    const QUrl address(*setting, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty()) {
        qCWarning(lcMapAddress) << "The map address" << *setting << "is not an HTTPS address; using"
                                << defaultAddress;
        return fallback;
    }
    return address;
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
