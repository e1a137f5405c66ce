#pragma once

#include <QDBusConnection>
#include <QHostAddress>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kivora {

/// The Avahi daemon is not reachable or refused a service; the text is a sentence.
class ServiceDiscoveryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A service this computer announces on the local network through the Avahi daemon (DNS-SD
/// over multicast DNS) for as long as the object lives. One entry group per object; the
/// daemon also drops it when this program's bus connection ends.
class ServiceAdvertisement {
public:
    /// Announces `name` of `type` ("_kivora-video._tcp") on `port` in the default domain, on
    /// every interface. ServiceDiscoveryError with the daemon's reason when it is not reachable on
    /// `bus` (the system bus) or refuses the service.
    ServiceAdvertisement(const QString &name, const QString &type, quint16 port,
                         const QDBusConnection &bus = QDBusConnection::systemBus());
    ~ServiceAdvertisement();

    ServiceAdvertisement(const ServiceAdvertisement &) = delete;
    ServiceAdvertisement &operator=(const ServiceAdvertisement &) = delete;

    const QString &entryGroup() const { return m_group; }

private:
    QDBusConnection m_bus;
    QString m_group;
};

/// Where a named service of the local network answers.
struct ResolvedService {
    QString host;
    QHostAddress address;
    quint16 port = 0;
};

/// Finds the IPv4 address and port of the service `name` of `type` in `domain` ("local.")
/// without browsing, through the Avahi daemon on `bus`. Blocks for at most `timeoutMs`; none
/// when the daemon cannot be reached or the service does not answer.
std::optional<ResolvedService> resolveLocalService(const QString &name, const QString &type, const QString &domain,
                                                   int timeoutMs = 4000,
                                                   const QDBusConnection &bus = QDBusConnection::systemBus());

} // namespace kivora
