/*
 * Announces and resolves network services through blocking D-Bus calls to the Avahi daemon. The
 * calls share one helper, which turns a missing or failed reply into ServiceDiscoveryError.
 * Announcing has a fixed order: create an entry group, add the service, commit; the group's path
 * is then held until the destructor frees it. Resolving is a single call whose errors become
 * nullopt.
 */
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>

namespace kivora {

namespace {

const QString avahiService = QStringLiteral("org.freedesktop.Avahi");
const QString avahiServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString avahiEntryGroup = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
/// AVAHI_IF_UNSPEC and AVAHI_PROTO_UNSPEC; AVAHI_PROTO_INET.
constexpr int anyInterface = -1;
constexpr int anyProtocol = -1;
constexpr int ipv4 = 0;

/// One call to the daemon; the reply's arguments, or a ServiceDiscoveryError with its reason.
QList<QVariant> avahiCall(const QDBusConnection &bus, const QString &path, const QString &interface,
                          const QString &method, const QList<QVariant> &arguments, int timeoutMs = 5000)
{
    QDBusMessage call = QDBusMessage::createMethodCall(avahiService, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // A timeout also arrives as an error message, so the type test covers it along with the
    // daemon's refusals.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw ServiceDiscoveryError((QStringLiteral("局域网服务发现不可用：") + reply.errorMessage() + u'。').toStdString());
    return reply.arguments();
}

} // namespace

ServiceAdvertisement::ServiceAdvertisement(const QString &name, const QString &type, quint16 port,
                                           const QDBusConnection &bus)
    : m_bus(bus)
{
    // The last argument of AddService has this type, which Qt D-Bus must know before it marshals
    // the call.
    qDBusRegisterMetaType<QList<QByteArray>>();
    const QList<QVariant> made = avahiCall(m_bus, QStringLiteral("/"), avahiServer, QStringLiteral("EntryGroupNew"), {});
    m_group = made.value(0).value<QDBusObjectPath>().path();
    try {
        // The argument types must match the method's D-Bus signature, hence `0u` for the flags and
        // an explicit quint16 for the port. The service is not announced until Commit.
        avahiCall(m_bus, m_group, avahiEntryGroup, QStringLiteral("AddService"),
                  {anyInterface, anyProtocol, 0u, name, type, QString(), QString(), QVariant::fromValue<quint16>(port),
                   QVariant::fromValue(QList<QByteArray>())});
        avahiCall(m_bus, m_group, avahiEntryGroup, QStringLiteral("Commit"), {});
    } catch (...) {
        // The destructor does not run when a constructor throws, so the group is released here
        // before the reason goes on to the caller.
        avahiCall(m_bus, m_group, avahiEntryGroup, QStringLiteral("Free"), {});
        throw;
    }
}

ServiceAdvertisement::~ServiceAdvertisement()
{
    try {
        // Waits one second instead of the default five, so a daemon that hangs delays destruction
        // only briefly.
        avahiCall(m_bus, m_group, avahiEntryGroup, QStringLiteral("Free"), {}, 1000);
    } catch (const ServiceDiscoveryError &) {
        // The daemon went away, and the entry group with it.
    }
}

std::optional<ResolvedService> resolveLocalService(const QString &name, const QString &type, const QString &domain,
                                                   int timeoutMs, const QDBusConnection &bus)
{
    try {
        const QList<QVariant> found =
            avahiCall(bus, QStringLiteral("/"), avahiServer, QStringLiteral("ResolveService"),
                      {anyInterface, anyProtocol, name, type, domain, ipv4, 0u}, timeoutMs);
        // interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags
        if (found.size() < 9)
            return std::nullopt;
        // Positions 5, 7 and 8 in the list above; the size test covers the highest. An address
        // text that does not parse gives a null QHostAddress.
        return ResolvedService{found.at(5).toString(), QHostAddress(found.at(7).toString()),
                               quint16(found.at(8).toUInt())};
    } catch (const ServiceDiscoveryError &) {
        return std::nullopt;
    }
}

} // namespace kivora
