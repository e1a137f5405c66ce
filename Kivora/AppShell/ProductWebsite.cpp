/*
 * Turns the host setting into a site and builds page addresses from it, falling back to the
 * default host when the setting is absent or fails the pattern.
 */
#include "Kivora/AppShell/ProductWebsite.h"

#include "Kivora/AppShell/AppShellLogging.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QRegularExpression>

namespace kivora {

ProductWebsite ProductWebsite::fromDefaults(const UserDefaults &defaults)
{
    const std::optional<QString> host = defaults.optionalString(QString::fromLatin1(hostKey));
    if (!host)
        return ProductWebsite(QString::fromLatin1(defaultHost));
    if (!isValidHost(*host)) {
        qCWarning(lcAppShell) << "The web site host" << *host << "is not a host name; using" << defaultHost;
        return ProductWebsite(QString::fromLatin1(defaultHost));
    }
    return ProductWebsite(*host);
}

bool ProductWebsite::isValidHost(const QString &host)
{
    // A label has 1 to 63 characters (1 + up to 61 + 1) with no hyphen at either end: "a-b:8080"
    // passes, "-a" fails. Slashes and "@" never match, which matters because page() joins host and
    // path as plain text.
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*(:[0-9]{1,5})?$"));
    return host.size() <= 253 && pattern.match(host).hasMatch();
}

ProductWebsite::ProductWebsite(const QString &host) : m_host(host) {}

QUrl ProductWebsite::page(const QString &path) const
{
    return QUrl(QStringLiteral("https://") + m_host + path);
}

} // namespace kivora
