#include "tests/support/ScreenReader.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/types.h>

namespace kivora::test {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
/// A tree deeper than this is taken for a cycle.
constexpr int deepestLevel = 64;

QString launcherAddress(QDBusConnection &session)
{
    const QDBusReply<QString> reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    return reply.isValid() ? reply.value() : QString();
}

bool answers(const QString &address)
{
    const QString name = QStringLiteral("kivora-screen-reader-probe-") + QUuid::createUuid().toString(QUuid::Id128);
    const bool connected = QDBusConnection::connectToBus(address, name).isConnected();
    QDBusConnection::disconnectFromBus(name);
    return connected;
}

/// The accessibility bus's address, from the session bus's launcher service. A launcher
/// left from an earlier desktop of this test process (the session bus outlives desktops)
/// names a bus that went with that desktop's runtime folder: it is ended, and the next
/// call starts one for this desktop.
QString accessibilityBusAddress(const QString &sessionBusAddress)
{
    const QString name = QStringLiteral("kivora-screen-reader-session-") + QUuid::createUuid().toString(QUuid::Id128);
    QString address;
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, name);
        address = launcherAddress(session);
        if (!address.isEmpty() && !answers(address)) {
            const QDBusReply<uint> launcher = session.interface()->servicePid(QStringLiteral("org.a11y.Bus"));
            if (launcher.isValid() && launcher.value() > 0)
                ::kill(pid_t(launcher.value()), SIGTERM);
            QThread::msleep(500);
            address = launcherAddress(session);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return address;
}

} // namespace

ScreenReader::ScreenReader(const QString &sessionBusAddress)
    : m_connectionName(QStringLiteral("kivora-screen-reader-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_bus(QDBusConnection::connectToBus(accessibilityBusAddress(sessionBusAddress), m_connectionName))
{
}

ScreenReader::~ScreenReader()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QList<ScreenReader::Control> ScreenReader::controls(const QString &application)
{
    QList<Control> controls;
    for (const Node &program : children({QStringLiteral("org.a11y.atspi.Registry"), rootPath})) {
        if (property(program, QStringLiteral("Name")).compare(application, Qt::CaseInsensitive) == 0)
            collect(program, controls, 0, -1);
    }
    return controls;
}

std::optional<QString> ScreenReader::description(const QString &application, const QString &role, const QString &name)
{
    for (const Control &control : controls(application)) {
        if (control.role == role && control.name == name)
            return control.description;
    }
    return std::nullopt;
}

std::optional<QRect> ScreenReader::find(const QString &application, const QString &role, const QString &name)
{
    for (const Control &control : controls(application)) {
        if (control.role == role && control.name == name)
            return control.place;
    }
    return std::nullopt;
}

bool ScreenReader::isButton(const QString &role)
{
    return role == button || role == QStringLiteral("radio button") || role == QStringLiteral("toggle button")
        || role == QStringLiteral("check box");
}

std::optional<QRect> ScreenReader::findButton(const QString &application, const QString &name)
{
    for (const Control &control : controls(application)) {
        if (isButton(control.role) && control.name == name)
            return control.place;
    }
    return std::nullopt;
}

void ScreenReader::collect(const Node &node, QList<Control> &controls, int depth, int container)
{
    // A hidden control hides what it holds; a tree deeper than this is taken for a cycle.
    if (depth > deepestLevel)
        return;
    const quint64 state = depth > 0 ? states(node) : 0;
    if (depth > 0 && !(state >> Visible & 1u))
        return;
    const QRect place = depth > 0 ? extents(node) : QRect();
    if (!place.isEmpty()) {
        const QString role = roleName(node);
        const bool field = role == QStringLiteral("text") || role == QStringLiteral("password text");
        controls.append({role, property(node, QStringLiteral("Name")), place,
                         property(node, QStringLiteral("Description")), state, field ? text(node) : QString(),
                         container});
        container = int(controls.size()) - 1;
    }
    for (const Node &child : children(node))
        collect(child, controls, depth + 1, container);
}

QList<ScreenReader::Node> ScreenReader::children(const Node &node)
{
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(node.service, node.path, accessibleInterface, QStringLiteral("GetChildren")));
    QList<Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    // a(so): the bus name and object path of each child.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        nodes.append(child);
    }
    list.endArray();
    return nodes;
}

QString ScreenReader::property(const Node &node, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << accessibleInterface << name;
    const QDBusReply<QDBusVariant> reply = m_bus.call(get);
    return reply.isValid() ? reply.value().variant().toString() : QString();
}

QString ScreenReader::roleName(const Node &node)
{
    const QDBusReply<QString> reply = m_bus.call(
        QDBusMessage::createMethodCall(node.service, node.path, accessibleInterface, QStringLiteral("GetRoleName")));
    return reply.isValid() ? reply.value() : QString();
}

quint64 ScreenReader::states(const Node &node)
{
    const QDBusMessage reply = m_bus.call(
        QDBusMessage::createMethodCall(node.service, node.path, accessibleInterface, QStringLiteral("GetState")));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    // au: the state set as two 32-bit words, the low one first.
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    return words.size() == 2 ? quint64(words.at(1)) << 32 | words.at(0) : 0;
}

QString ScreenReader::text(const Node &node)
{
    QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Text"),
                                                      QStringLiteral("GetText"));
    get << 0 << 4096; // from the first character on
    const QDBusReply<QString> reply = m_bus.call(get);
    return reply.isValid() ? reply.value() : QString();
}

QRect ScreenReader::extents(const Node &node)
{
    QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Component"),
                                                      QStringLiteral("GetExtents"));
    get << uint(0); // screen coordinates
    const QDBusMessage reply = m_bus.call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

} // namespace kivora::test
