/*
 * Records chosen accessibility events from the programs on the reader's bus. The constructor
 * connects `receive` to the signals in `listened` and registers the events; the destructor undoes
 * both. `receive` drops what it does not want, asks the sending object for its role and, unless
 * text was put in, its name, and appends the result to `m_heard`, which `told` and `notifications`
 * search. An object that is gone before it can answer is kept with those parts empty.
 */
#include "tests/support/ScreenReaderEvents.h"

#include "tests/support/ScreenReader.h"

#include <QDBusVariant>

#include <algorithm>

namespace kivora::test {

namespace {

const QString eventRegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString eventRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
const QString eventAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
/// The registry's names of the events heard, and their signals on the bus.
const QList<std::pair<QString, QString>> listened{
    {QStringLiteral("object:state-changed:showing"), QStringLiteral("StateChanged")},
    {QStringLiteral("object:property-change:accessible-name"), QStringLiteral("PropertyChange")},
    {QStringLiteral("object:text-changed"), QStringLiteral("TextChanged")},
};
// In milliseconds, for each blocking call. `receive` makes up to two, so a program that does not
// answer can hold the thread for about 4 seconds per event.
constexpr int answerWait = 2000;

// Waits so that the registry has normally handled the request before the caller goes on; the reply
// itself is not looked at.
void callRegistry(QDBusConnection &bus, const QString &method, const QString &event)
{
    QDBusMessage call = QDBusMessage::createMethodCall(eventRegistryService, eventRegistryPath, eventRegistryService, method);
    call.setArguments({event});
    bus.call(call, QDBus::Block, answerWait);
}

QString textOf(const QVariant &value)
{
    return value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
                                                           : value.toString();
}

} // namespace

// The copied connection keeps the bus open for this object even if `reader` goes first.
ScreenReaderEvents::ScreenReaderEvents(ScreenReader &reader)
    : m_bus(reader.bus())
{
    for (const auto &[event, signal] : listened) {
        // Empty service and path match every sender and object. Connecting before registering
        // means that no event sent in between is missed.
        m_bus.connect(QString(), QString(), objectEvents, signal, this, SLOT(receive(QDBusMessage)));
        callRegistry(m_bus, QStringLiteral("RegisterEvent"), event);
    }
}

ScreenReaderEvents::~ScreenReaderEvents()
{
    for (const auto &[event, signal] : listened) {
        callRegistry(m_bus, QStringLiteral("DeregisterEvent"), event);
        m_bus.disconnect(QString(), QString(), objectEvents, signal, this, SLOT(receive(QDBusMessage)));
    }
}

// The match is a case-sensitive part of the text. Name changes are recorded but do not count here.
bool ScreenReaderEvents::told(const QString &text) const
{
    return std::any_of(m_heard.cbegin(), m_heard.cend(), [&](const Heard &heard) {
        return (heard.kind == QStringLiteral("showing") && heard.role == QStringLiteral("notification")
                && heard.name.contains(text))
            || (heard.kind == QStringLiteral("text") && heard.name.contains(text));
    });
}

// A notification shown twice is listed twice.
QStringList ScreenReaderEvents::notifications() const
{
    QStringList texts;
    for (const Heard &heard : m_heard) {
        if (heard.kind == QStringLiteral("showing") && heard.role == QStringLiteral("notification"))
            texts.append(heard.name);
    }
    return texts;
}

void ScreenReaderEvents::receive(const QDBusMessage &message)
{
    // (detail, detail1, detail2, any data, ...): "showing" with 1 when shown; a text change
    // carries the text put in.
    const QVariantList arguments = message.arguments();
    // Shorter messages are dropped, as the arguments up to index 3 are read below.
    if (arguments.size() < 4)
        return;
    const QString detail = arguments.at(0).toString();
    Heard heard;
    // The same signal comes with 0 when an object is hidden, which is ignored.
    if (message.member() == QStringLiteral("StateChanged") && detail == QStringLiteral("showing")
        && arguments.at(1).toInt() == 1)
        heard.kind = QStringLiteral("showing");
    else if (message.member() == QStringLiteral("PropertyChange") && detail == QStringLiteral("accessible-name"))
        heard.kind = QStringLiteral("name");
    else if (message.member() == QStringLiteral("TextChanged") && detail == QStringLiteral("insert"))
        heard.kind = QStringLiteral("text");
    else
        return;
    heard.role = ask(message, QStringLiteral("GetRoleName"));
    // Inserted text travels in the event itself, so only the other kinds need a second call.
    heard.name = heard.kind == QStringLiteral("text") ? textOf(arguments.at(3)) : ask(message, QString());
    m_heard.append(heard);
}

// The event's sender and path identify the object, so the question goes straight back to it.
QString ScreenReaderEvents::ask(const QDBusMessage &event, const QString &method) const
{
    // No method: the object's name.
    QDBusMessage call = method.isEmpty()
        ? QDBusMessage::createMethodCall(event.service(), event.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("Get"))
        : QDBusMessage::createMethodCall(event.service(), event.path(), eventAccessibleInterface, method);
    if (method.isEmpty())
        call.setArguments({eventAccessibleInterface, QStringLiteral("Name")});
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, answerWait);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return textOf(reply.arguments().constFirst());
}

} // namespace kivora::test
