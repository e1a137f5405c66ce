/*
 * Reads the global engine and the engine list as D-Bus properties and decodes their nested
 * variants into InputSource values. Each read goes through property(), then unwrapped(), then
 * engineFrom() or enginesFrom(), and anything of an unexpected shape becomes no source. refresh()
 * stores the result, and runs at construction, on the engine change signal and after a selection.
 * Calls block, with a time limit.
 */
#include "Kivora/Typing/IBusInputSources.h"

#include "Kivora/Typing/TypingLogging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kivora {

namespace {

const QString ibusPath = QStringLiteral("/org/freedesktop/IBus");
const QString ibusInterface = QStringLiteral("org.freedesktop.IBus");
constexpr int ibusCallTimeoutMs = 2000;

// Variants arrive wrapped once or twice (a property of type "v" inside Get's "v").
QVariant unwrapped(QVariant value)
{
    // Peels one layer per pass, whether Qt has already decoded the variant or left it as a
    // QDBusArgument. With a value wrapped twice, two passes remove the layers and the third
    // returns the content.
    for (;;) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = qvariant_cast<QDBusVariant>(value).variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()
                   && qvariant_cast<QDBusArgument>(value).currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            qvariant_cast<QDBusArgument>(value) >> inner;
            value = inner.variant();
        } else {
            return value;
        }
    }
}

// A serialised IBusEngineDesc: (type name, attachments, name, long name, description,
// language, ...); the fields after the language are not needed.
std::optional<InputSource> engineFrom(const QVariant &value)
{
    const QVariant engine = unwrapped(value);
    // Only a structure that Qt left undecoded can be an engine; a plain string or an invalid value
    // ends here. Streaming from a wrong type would give empty fields instead of a clear failure.
    if (engine.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(engine);
    if (argument.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    QString typeName, name, longName, description, language;
    QVariantMap attachments;
    argument.beginStructure();
    // The fields are read strictly in order, so those before the language must be taken even
    // though only the name and the language are used.
    argument >> typeName >> attachments >> name >> longName >> description >> language;
    argument.endStructure();
    // The name becomes the id that select() sends back to IBus, so an engine without one could not
    // be chosen.
    if (name.isEmpty())
        return std::nullopt;
    // IBus's own language wins. An engine "libpinyin" with an empty language gets "zh" from its
    // name.
    return InputSource{name, language.isEmpty() ? InputSource::languageFromName(name) : language};
}

std::vector<InputSource> enginesFrom(const QVariant &value)
{
    std::vector<InputSource> engines;
    const QVariant list = unwrapped(value);
    if (list.userType() != qMetaTypeId<QDBusArgument>())
        return engines;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(list);
    if (argument.currentType() != QDBusArgument::ArrayType)
        return engines;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant element;
        argument >> element;
        // An element that cannot be decoded is skipped, so one odd entry does not lose the rest.
        // The order of the list is kept.
        if (std::optional<InputSource> engine = engineFrom(element.variant()))
            engines.push_back(*engine);
    }
    argument.endArray();
    return engines;
}

// Plain keyboard layouts first, the US one before all.
int preference(const InputSource &source)
{
    // Lower is better: "xkb:us::eng" gives 0, another "xkb:" layout 1, and any other engine 2.
    if (source.id == QLatin1String("xkb:us::eng"))
        return 0;
    return source.id.startsWith(QLatin1String("xkb:")) ? 1 : 2;
}

} // namespace

IBusInputSources::IBusInputSources(const QDBusConnection &connection, QObject *parent)
    : InputSourceProvider(parent), m_connection(connection)
{
    // Subscribing before the first read leaves no gap in which a change could be missed. The slot
    // takes no arguments and reads the property again, so the signal serves only as a trigger. The
    // string-based SLOT needs refresh() to stay a declared slot.
    m_connection.connect(QString::fromLatin1(serviceName), ibusPath, ibusInterface, QStringLiteral("GlobalEngineChanged"),
                         this, SLOT(refresh()));
    refresh();
}

QDBusMessage IBusInputSources::call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), ibusPath, ibusInterface, method);
    message.setArguments(arguments);
    // Blocks for up to two seconds; a refusal or timeout arrives as an error message, which
    // callers detect by the reply type.
    return m_connection.call(message, QDBus::Block, ibusCallTimeoutMs);
}

QDBusMessage IBusInputSources::property(const QString &name) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), ibusPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    // Get takes the interface that owns the property and the property's name, in that order. Its
    // answer is a variant, which is why the readers unwrap it.
    message.setArguments({ibusInterface, name});
    return m_connection.call(message, QDBus::Block, ibusCallTimeoutMs);
}

void IBusInputSources::refresh()
{
    const QDBusMessage reply = property(QStringLiteral("GlobalEngine"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        setCurrent(std::nullopt);
        return;
    }
    // engineFrom() gives nothing for an undecodable value, so that clears the stored source just
    // as a failed call does.
    setCurrent(engineFrom(reply.arguments().constFirst()));
}

std::optional<InputSource> IBusInputSources::sourceForLanguage(const QString &language)
{
    const QDBusMessage reply = property(QStringLiteral("Engines"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    std::optional<InputSource> best;
    for (const InputSource &engine : enginesFrom(reply.arguments().constFirst())) {
        if (!engine.language.startsWith(language))
            continue;
        // The strict comparison keeps the earlier engine on a tie. Ranks arriving as 1, 0, 1
        // replace the first engine with the second and leave the third aside.
        if (!best || preference(engine) < preference(*best))
            best = engine;
    }
    return best;
}

bool IBusInputSources::select(const InputSource &source)
{
    const QDBusMessage reply = call(QStringLiteral("SetGlobalEngine"), {source.id});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcTyping) << "IBus refused the engine" << source.id << reply.errorMessage();
        return false;
    }
    refresh();
    // Success means that IBus reports the requested engine after the call, not merely that it
    // accepted the request. refresh() has already signalled the change by then.
    return currentSource() && currentSource()->id == source.id;
}

} // namespace kivora
