/*
 * Reads the accessibility trees of running programs over D-Bus and flattens them into lists of
 * controls. `read` finds the programs by name, walks each tree level by level into a vector of
 * visits, then asks the fields for their text and has `collect` list the visits in tree order.
 * `ask` and `askProperty` send calls without waiting; the decoders `children`, `string`, `states`
 * and `extents` block in `answer`. An error reply decodes to an empty value, so a program that
 * quits during a read leaves gaps instead of stopping it. No tree is kept between reads: each
 * lookup by name walks it again.
 */
#include "tests/support/ScreenReader.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/types.h>

namespace kivora::test {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString getChildren = QStringLiteral("GetChildren");
/// A tree deeper than this is taken for a cycle.
constexpr int deepestLevel = 64;

// The comparison is exact, so a control of another role keeps an empty `text`.
bool isField(const QString &role)
{
    return role == QStringLiteral("text") || role == QStringLiteral("password text");
}

// An error reply and an empty address look the same to the caller, which then skips the probe.
QString launcherAddress(QDBusConnection &session)
{
    const QDBusReply<QString> reply = session.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    return reply.isValid() ? reply.value() : QString();
}

bool answers(const QString &address)
{
    // Qt returns the existing connection when a name is already in use, so a fresh name makes this
    // a real attempt to connect.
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
        // Confined to this block because a connection closes only when no QDBusConnection refers
        // to it any more; `disconnectFromBus` after the block can then end it.
        QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, name);
        address = launcherAddress(session);
        if (!address.isEmpty() && !answers(address)) {
            // The launcher is known only by its bus name, so the session bus is asked which
            // process owns it.
            const QDBusReply<uint> launcher = session.interface()->servicePid(QStringLiteral("org.a11y.Bus"));
            // Zero must not reach `kill`, where it means the caller's whole process group.
            if (launcher.isValid() && launcher.value() > 0)
                ::kill(pid_t(launcher.value()), SIGTERM);
            // Gives the launcher time to exit and release its name; a call sent at once could
            // still reach it and get the old address again.
            QThread::msleep(500);
            address = launcherAddress(session);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return address;
}

} // namespace

// `m_connectionName` must stay declared before `m_bus`: members are initialised in that order, and
// the connection is opened under that name. A failed connection shows only in `isConnected`.
ScreenReader::ScreenReader(const QString &sessionBusAddress)
    : m_connectionName(QStringLiteral("kivora-screen-reader-") + QUuid::createUuid().toString(QUuid::Id128))
    , m_bus(QDBusConnection::connectToBus(accessibilityBusAddress(sessionBusAddress), m_connectionName))
{
}

// This gives up the name only. The connection closes once `m_bus` and every copy of it are gone,
// and a `ScreenReaderEvents` holds such a copy.
ScreenReader::~ScreenReader()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QList<ScreenReader::Control> ScreenReader::controls(const QString &application)
{
    return read(application, Reach::shown);
}

QList<ScreenReader::Control> ScreenReader::everyNode(const QString &application)
{
    return read(application, Reach::everything);
}

QList<ScreenReader::Control> ScreenReader::read(const QString &application, Reach reach)
{
    // The registry's root object has the programs on the bus as its children.
    const QList<Node> programs = children(ask({registryService, rootPath}, accessibleInterface, getChildren));
    // Runs parallel to `programs`, and all names are asked for before the first is awaited.
    QList<QDBusPendingCall> names;
    for (const Node &program : programs)
        names.append(askProperty(program, QStringLiteral("Name")));
    // Shared by all programs of that name, so `container` indexes count from the start of the
    // whole list, not from each program's first control.
    QList<Control> controls;
    for (qsizetype index = 0; index < programs.size(); ++index) {
        if (string(names.at(index)).compare(application, Qt::CaseInsensitive) != 0)
            continue;
        // The program itself is no control, and what it holds is read whatever its state.
        std::vector<Visit> visits(1);
        visits.front().node = programs.at(index);
        // `readLevel` never visits the root, so this is set by hand; left false, it would make
        // `collect` return at once in a `shown` read.
        visits.front().visible = true;
        QList<int> level = adopt(visits, 0, children(ask(programs.at(index), accessibleInterface, getChildren)));
        // A tree deeper than this is taken for a cycle.
        for (int depth = 1; depth <= deepestLevel && !level.isEmpty(); ++depth)
            level = readLevel(visits, level, reach);
        // Has to follow the walk, since fields are chosen by the role, place and visibility it
        // fills in.
        readFieldTexts(visits);
        collect(visits, 0, controls, -1, reach);
    }
    return controls;
}

// No value means no such control; an empty string means the control is there but has no
// description.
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
        || role == QStringLiteral("check box") || role == QStringLiteral("page tab");
}

std::optional<QRect> ScreenReader::findButton(const QString &application, const QString &name)
{
    for (const Control &control : controls(application)) {
        if (isButton(control.role) && control.name == name)
            return control.place;
    }
    return std::nullopt;
}

std::optional<QRect> ScreenReader::findButtonIn(const QString &application, const QString &container,
                                               const QString &name)
{
    // Kept whole, because `container` values are indexes into this very list.
    const QList<Control> all = controls(application);
    for (const Control &control : all) {
        if (!isButton(control.role) || control.name != name)
            continue;
        // Climbs through every holder, not just the nearest. A holder is listed before what it
        // holds, so the index falls with each step and the loop ends at -1.
        for (int holder = control.container; holder >= 0; holder = all[holder].container) {
            if (all[holder].name == container)
                return control.place;
        }
    }
    return std::nullopt;
}

QList<int> ScreenReader::readLevel(std::vector<Visit> &visits, const QList<int> &level, Reach reach)
{
    struct Questions {
        QDBusPendingCall states;
        QDBusPendingCall extents;
        QDBusPendingCall role;
        QDBusPendingCall name;
        QDBusPendingCall description;
        QDBusPendingCall children;
    };
    std::vector<Questions> asked;
    asked.reserve(size_t(level.size()));
    for (const int index : level) {
        const Node &node = visits[size_t(index)].node;
        asked.push_back({ask(node, accessibleInterface, QStringLiteral("GetState")),
                         ask(node, componentInterface, QStringLiteral("GetExtents"), {uint(0)}), // screen coordinates
                         ask(node, accessibleInterface, QStringLiteral("GetRoleName")),
                         askProperty(node, QStringLiteral("Name")), askProperty(node, QStringLiteral("Description")),
                         ask(node, accessibleInterface, getChildren)});
    }
    QList<int> next;
    for (size_t at = 0; at < asked.size(); ++at) {
        const Questions &answers = asked[at];
        // Valid only until `adopt` below, which grows `visits` and may move its elements; fill in
        // every field before that call.
        Visit &visit = visits[size_t(level.at(qsizetype(at)))];
        // Read first because it decides whether the rest counts. A failed answer gives 0, so a
        // node that has vanished is taken for hidden, while 0x40000000 has bit 30 set and is
        // visible.
        visit.states = states(answers.states);
        // A hidden control hides what it holds, unless the whole tree is read.
        visit.visible = visit.states >> Visible & 1u;
        // The children are not adopted, so the whole branch drops out of the walk.
        if (!visit.visible && reach == Reach::shown)
            continue;
        visit.place = extents(answers.extents);
        visit.role = string(answers.role);
        visit.name = string(answers.name);
        visit.description = string(answers.description);
        next.append(adopt(visits, level.at(qsizetype(at)), children(answers.children)));
    }
    return next;
}

// With 5 visits so far and 3 children, the children get the indexes 5, 6 and 7. Visits are
// referred to by index because pointers would not survive the vector's growth.
QList<int> ScreenReader::adopt(std::vector<Visit> &visits, int parent, const QList<Node> &children)
{
    QList<int> indexes;
    for (const Node &child : children) {
        indexes.append(int(visits.size()));
        visits.emplace_back().node = child;
    }
    // Looked up after the loop, as adding the children may have moved the parent.
    visits[size_t(parent)].children = indexes;
    return indexes;
}

// The range asked for ends at 4096, so longer contents are cut there. Hidden fields and those
// without a place keep an empty `text`, in an `everything` read too.
void ScreenReader::readFieldTexts(std::vector<Visit> &visits)
{
    QList<QPair<size_t, QDBusPendingCall>> asked;
    for (size_t index = 0; index < visits.size(); ++index) {
        const Visit &visit = visits[index];
        if (visit.visible && !visit.place.isEmpty() && isField(visit.role)) {
            // From the first character on.
            asked.append({index, ask(visit.node, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, 4096})});
        }
    }
    for (const auto &[index, text] : std::as_const(asked))
        visits[index].text = string(text);
}

// Goes depth first, each node before its children, which turns the level order of `visits` back
// into tree order.
void ScreenReader::collect(const std::vector<Visit> &visits, int index, QList<Control> &controls, int container,
                           Reach reach)
{
    const Visit &visit = visits[size_t(index)];
    if (!visit.visible && reach == Reach::shown)
        return;
    // In a `shown` read a node without a place is left out, but its children are still visited.
    // Index 0 is the program itself, never listed.
    if (!visit.place.isEmpty() || (reach == Reach::everything && index > 0)) {
        controls.append({visit.role, visit.name, visit.place, visit.description, visit.states, visit.text, container});
        // Changes this call's copy only. If a window at 0 holds an unlisted panel with a button in
        // it, the panel passes 0 on and the button's container is the window.
        container = int(controls.size()) - 1;
    }
    for (const int child : visit.children)
        collect(visits, child, controls, container, reach);
}

// Returns as soon as the call is queued; failures appear only when a decoder looks at the reply.
QDBusPendingCall ScreenReader::ask(const Node &node, const QString &interface, const QString &method,
                                   const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return m_bus.asyncCall(message);
}

QDBusPendingCall ScreenReader::askProperty(const Node &node, const QString &name)
{
    return ask(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {accessibleInterface, name});
}

QList<ScreenReader::Node> ScreenReader::children(const QDBusPendingCall &call)
{
    const QDBusMessage reply = answer(call);
    QList<Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    // a(so): the bus name and object path of each child.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    // The reads below must follow the signature step by step, since each one moves the argument's
    // position forward.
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

// Serves both plain answers, as from GetRoleName and GetText, and those of `askProperty`.
QString ScreenReader::string(const QDBusPendingCall &call)
{
    const QDBusMessage reply = answer(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // A property comes as a variant.
    const QVariant value = reply.arguments().constFirst();
    return value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
        : value.toString();
}

quint64 ScreenReader::states(const QDBusPendingCall &call)
{
    const QDBusMessage reply = answer(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    // au: the state set as two 32-bit words, the low one first.
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    // The high word is widened before the shift, as shifting 32 bits by 32 is undefined. Words
    // 0x40000000 and 0x200 give bits 30 and 41, `Visible` and `Checkable`. A set of another length
    // counts as no states.
    return words.size() == 2 ? quint64(words.at(1)) << 32 | words.at(0) : 0;
}

// A failed answer gives an empty rectangle, which keeps the node out of a `shown` list.
QRect ScreenReader::extents(const QDBusPendingCall &call)
{
    const QDBusMessage reply = answer(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

// Taken by value because waiting needs a non-const object; copies share one call, so waiting on
// the copy is enough.
QDBusMessage ScreenReader::answer(QDBusPendingCall call)
{
    call.waitForFinished();
    return call.reply();
}

} // namespace kivora::test
