/*
 * Asks the Fcitx controller over D-Bus for the current input method and pairs its id with a
 * language before storing it through setCurrent(). Blocking calls serve refresh(), the language
 * table, lookup and selection, while a timer asks for the current method asynchronously. Both
 * paths meet in applyCurrent(), and a failed read on either clears the stored source. Languages
 * come from a table filled on demand, with the method's name as the fallback.
 */
#include "Kivora/Typing/Fcitx5InputSources.h"

#include "Kivora/Typing/TypingLogging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kivora {

namespace {

const QString fcitxPath = QStringLiteral("/controller");
const QString fcitxInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
constexpr int fcitxCallTimeoutMs = 2000;

// An error reply or a missing argument gives a default QDBusArgument, whose type is not ArrayType,
// so the callers' type check covers failure as well. Index 1, for instance, needs a reply with at
// least two arguments.
QDBusArgument argumentAt(const QDBusMessage &reply, int index)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() <= index)
        return {};
    return qvariant_cast<QDBusArgument>(reply.arguments().at(index));
}

} // namespace

Fcitx5InputSources::Fcitx5InputSources(const QDBusConnection &connection, QObject *parent)
    : InputSourceProvider(parent), m_connection(connection)
{
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &Fcitx5InputSources::poll);
    m_poll.start();
    // This blocking read fills the current source before the constructor returns, instead of a
    // second later at the first timer tick.
    refresh();
}

QDBusMessage Fcitx5InputSources::call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), fcitxPath, fcitxInterface, method);
    message.setArguments(arguments);
    // Blocks the calling thread for up to two seconds. Failure comes back as an error message
    // rather than an exception, so callers check the reply type before using the arguments.
    return m_connection.call(message, QDBus::Block, fcitxCallTimeoutMs);
}

void Fcitx5InputSources::refresh()
{
    const QDBusMessage reply = call(QStringLiteral("CurrentInputMethod"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        setCurrent(std::nullopt);
        return;
    }
    applyCurrent(reply.arguments().constFirst().toString());
}

// The poll does not block the window; one question at a time.
void Fcitx5InputSources::poll()
{
    // The call may last 2000 ms but the timer ticks every 1000 ms. If a reply takes 1500 ms, the
    // tick at 1000 ms returns here and the one at 2000 ms asks again.
    if (m_pollPending)
        return;
    m_pollPending = true;
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), fcitxPath, fcitxInterface,
                                                          QStringLiteral("CurrentInputMethod"));
    // The watcher is a child of this object, so a call still pending at destruction goes away with
    // it.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, fcitxCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        // Deletion is deferred because the watcher is still emitting its own signal here.
        finished->deleteLater();
        // Cleared before the reply is examined, so an error does not stop later polls.
        m_pollPending = false;
        const QDBusPendingReply<QString> reply = *finished;
        if (reply.isError())
            setCurrent(std::nullopt);
        else
            applyCurrent(reply.value());
    });
}

void Fcitx5InputSources::applyCurrent(const QString &id)
{
    // An empty id means that no method is current; it must not be stored as a source with an empty
    // name.
    if (id.isEmpty()) {
        setCurrent(std::nullopt);
        return;
    }
    setCurrent(InputSource{id, languageOf(id)});
}

QString Fcitx5InputSources::languageOf(const QString &id)
{
    // The test is for the key, not for a language: a method listed with an empty language counts
    // as known and goes straight to the name fallback. "pinyin" without a language code thus
    // becomes "zh".
    if (!m_languages.contains(id))
        loadLanguages();
    const QString language = m_languages.value(id);
    return language.isEmpty() ? InputSource::languageFromName(id) : language;
}

// AvailableInputMethods: a(ssssssb) = unique name, name, native name, icon, label,
// language code, configurable.
void Fcitx5InputSources::loadLanguages()
{
    // When the call fails the table keeps its earlier entries; a successful one adds and
    // overwrites but removes nothing.
    const QDBusArgument methods = argumentAt(call(QStringLiteral("AvailableInputMethods")), 0);
    if (methods.currentType() != QDBusArgument::ArrayType)
        return;
    methods.beginArray();
    while (!methods.atEnd()) {
        QString uniqueName, name, nativeName, icon, label, language;
        bool configurable = false;
        methods.beginStructure();
        // D-Bus fields can only be read in order, so the five strings before the language have to
        // be taken too. Types and order must match the signature.
        methods >> uniqueName >> name >> nativeName >> icon >> label >> language >> configurable;
        methods.endStructure();
        m_languages.insert(uniqueName, language);
    }
    methods.endArray();
}

// The input methods of the current group, which the user switches between:
// InputMethodGroupInfo(name) = (default layout, a(ss) of method and layout).
QStringList Fcitx5InputSources::groupMethods()
{
    const QDBusMessage group = call(QStringLiteral("CurrentInputMethodGroup"));
    if (group.type() != QDBusMessage::ReplyMessage || group.arguments().isEmpty())
        return {};
    // The method list is the second value of the reply, hence index 1; index 0 is the default
    // layout.
    const QDBusArgument items =
        argumentAt(call(QStringLiteral("InputMethodGroupInfo"), {group.arguments().constFirst()}), 1);
    QStringList methods;
    if (items.currentType() != QDBusArgument::ArrayType)
        return methods;
    items.beginArray();
    while (!items.atEnd()) {
        QString method, layout;
        items.beginStructure();
        items >> method >> layout;
        items.endStructure();
        methods.append(method);
    }
    items.endArray();
    return methods;
}

std::optional<InputSource> Fcitx5InputSources::sourceForLanguage(const QString &language)
{
    // Reloads even when the ids are known, so that the choice rests on the languages Fcitx reports
    // now.
    loadLanguages();
    for (const QString &method : groupMethods()) {
        const InputSource source{method, languageOf(method)};
        // A prefix match, so "en" accepts both "en" and "en_US". The first match in group order
        // wins.
        if (source.language.startsWith(language))
            return source;
    }
    return std::nullopt;
}

bool Fcitx5InputSources::select(const InputSource &source)
{
    const QDBusMessage reply = call(QStringLiteral("SetCurrentIM"), {source.id});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcTyping) << "Fcitx refused the input method" << source.id << reply.errorMessage();
        return false;
    }
    // An accepted call is not taken as proof of the switch: the current method is read back and
    // its id compared. This also tells listeners at once, without waiting for the poll.
    refresh();
    return currentSource() && currentSource()->id == source.id;
}

} // namespace kivora
