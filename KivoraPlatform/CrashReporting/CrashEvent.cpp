/*
 * Converts crash events to JSON and back. Writing leaves out absent optionals, and reading maps
 * missing or null members back to absent ones. The reading helpers throw MalformedEvent at a
 * member of the wrong type, however deep, and CrashEvent::fromJson catches it and rejects the
 * whole event. Debug images are read differently: a member that does not fit its typed field stays
 * in otherMembers and is written back from there.
 */
#include "KivoraPlatform/CrashReporting/CrashEvent.h"

#include <QJsonArray>
#include <QUuid>

namespace kivora {

namespace {

/// Thrown inside decoding when a member has the wrong type; fromJson turns it into "absent".
struct MalformedEvent {};

// --- writing ---

template <class T>
void put(QJsonObject &json, const char *key, const std::optional<T> &value)
{
    // An absent value leaves no key at all, not a null; a present but empty string is still
    // written.
    if (value)
        json.insert(QLatin1String(key), *value);
}

template <class T, class Encode>
QJsonArray arrayOf(const QList<T> &list, Encode encode)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(encode(element));
    return array;
}

QJsonObject frameJson(const CrashFrame &frame)
{
    QJsonObject json;
    put(json, "instruction_addr", frame.instructionAddress);
    put(json, "image_addr", frame.imageAddress);
    put(json, "symbol_addr", frame.symbolAddress);
    put(json, "function", frame.function);
    put(json, "in_app", frame.inApp);
    put(json, "package", frame.package);
    return json;
}

QJsonObject stacktraceJson(const CrashStacktrace &stacktrace)
{
    QJsonObject registers;
    for (auto it = stacktrace.registers.begin(); it != stacktrace.registers.end(); ++it)
        registers.insert(it.key(), it.value());
    // Both keys are written even when empty, so an empty stack trace reads back as present, not as
    // absent.
    return {{"frames", arrayOf(stacktrace.frames, frameJson)}, {"registers", registers}};
}

void putStacktrace(QJsonObject &json, const std::optional<CrashStacktrace> &stacktrace)
{
    if (stacktrace)
        json.insert(QLatin1String("stacktrace"), stacktraceJson(*stacktrace));
}

QJsonObject exceptionJson(const CrashException &exception)
{
    QJsonObject json;
    put(json, "type", exception.type);
    put(json, "value", exception.value);
    put(json, "thread_id", exception.threadId);
    // The mechanism's type is written even when empty, while `handled` appears only if it is
    // known.
    if (exception.mechanism) {
        QJsonObject mechanism{{"type", exception.mechanism->type}};
        put(mechanism, "handled", exception.mechanism->handled);
        json.insert(QLatin1String("mechanism"), mechanism);
    }
    putStacktrace(json, exception.stacktrace);
    return json;
}

QJsonObject threadJson(const CrashThread &thread)
{
    // These three have no absent state, so they are written for each thread, false and 0 included.
    QJsonObject json{{"id", thread.id}, {"crashed", thread.crashed}, {"current", thread.current}};
    put(json, "name", thread.name);
    putStacktrace(json, thread.stacktrace);
    return json;
}

// --- reading ---

QJsonValue member(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key));
}

/// The member `key` when present; absent for a missing or null member; MalformedEvent when
/// it is not of the type `hasType` accepts.
template <class T>
std::optional<T> optionalMember(const QJsonObject &json, const char *key, bool (QJsonValue::*hasType)() const,
                                T (*convert)(const QJsonValue &))
{
    // The type is checked before converting because QJsonValue's conversions return a default on a
    // mismatch: the text "5" read as a number would silently become 0.
    const QJsonValue value = member(json, key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!(value.*hasType)())
        throw MalformedEvent{};
    return convert(value);
}

std::optional<QString> optionalString(const QJsonObject &json, const char *key)
{
    // The template argument is spelled out because a lambda cannot be deduced as a function
    // pointer; with T fixed it converts to one implicitly.
    return optionalMember<QString>(json, key, &QJsonValue::isString, [](const QJsonValue &v) { return v.toString(); });
}

std::optional<bool> optionalBool(const QJsonObject &json, const char *key)
{
    return optionalMember<bool>(json, key, &QJsonValue::isBool, [](const QJsonValue &v) { return v.toBool(); });
}

std::optional<double> optionalNumber(const QJsonObject &json, const char *key)
{
    return optionalMember<double>(json, key, &QJsonValue::isDouble, [](const QJsonValue &v) { return v.toDouble(); });
}

std::optional<qint64> optionalInteger(const QJsonObject &json, const char *key)
{
    // JSON has one number type, so isDouble accepts integers too. A fraction passes that check,
    // but toInteger then falls back to its default: 1.5 reads as 0.
    return optionalMember<qint64>(json, key, &QJsonValue::isDouble, [](const QJsonValue &v) { return v.toInteger(); });
}

QJsonObject objectValue(const QJsonValue &value)
{
    if (!value.isObject())
        throw MalformedEvent{};
    return value.toObject();
}

template <class T, class Decode>
std::optional<QList<T>> optionalList(const QJsonObject &json, const char *key, Decode decode)
{
    const QJsonValue value = member(json, key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray())
        throw MalformedEvent{};
    QList<T> list;
    // One element that is not an object, or that `decode` rejects, throws away the whole list and
    // with it the event. An empty array gives a present, empty list, distinct from a missing key.
    for (const QJsonValue &element : value.toArray())
        list.append(decode(objectValue(element)));
    return list;
}

CrashFrame frameFrom(const QJsonObject &json)
{
    // The values are matched to CrashFrame's fields by position. Five of the six are optional
    // strings, so a changed order in either place would still compile and mix them up.
    return {optionalString(json, "instruction_addr"), optionalString(json, "image_addr"),
            optionalString(json, "symbol_addr"),      optionalString(json, "function"),
            optionalBool(json, "in_app"),             optionalString(json, "package")};
}

std::optional<CrashStacktrace> stacktraceFrom(const QJsonObject &json)
{
    const QJsonValue value = member(json, "stacktrace");
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QJsonObject object = objectValue(value);
    CrashStacktrace stacktrace;
    stacktrace.frames = optionalList<CrashFrame>(object, "frames", frameFrom).value_or(QList<CrashFrame>{});
    // Registers are read leniently, unlike the frames: a missing or non-object member gives an
    // empty map, and a register whose value is not a string gets an empty text.
    const QJsonObject registers = member(object, "registers").toObject();
    for (auto it = registers.begin(); it != registers.end(); ++it)
        stacktrace.registers.insert(it.key(), it.value().toString());
    return stacktrace;
}

CrashException exceptionFrom(const QJsonObject &json)
{
    // The mechanism starts absent here and is filled in below, since it needs its own object
    // check.
    CrashException exception{optionalString(json, "type"), optionalString(json, "value"),
                             optionalInteger(json, "thread_id"), std::nullopt, stacktraceFrom(json)};
    const QJsonValue mechanism = member(json, "mechanism");
    if (!mechanism.isUndefined() && !mechanism.isNull()) {
        const QJsonObject object = objectValue(mechanism);
        // A mechanism without a type is kept with an empty one, so its `handled` flag is not lost.
        exception.mechanism = CrashMechanism{optionalString(object, "type").value_or(QString()),
                                             optionalBool(object, "handled")};
    }
    return exception;
}

CrashThread threadFrom(const QJsonObject &json)
{
    // Missing members take the struct's own defaults: id 0, not crashed, not current. Wrong types
    // still throw.
    return {optionalInteger(json, "id").value_or(0), optionalString(json, "name"),
            optionalBool(json, "crashed").value_or(false), optionalBool(json, "current").value_or(false),
            stacktraceFrom(json)};
}

/// Moves the member `key` out of `json` into `target` when `take` accepts its value; other
/// values stay in `json`.
template <class T>
void takeMember(QJsonObject &json, QLatin1StringView key, std::optional<T> &target,
                std::optional<T> (*take)(const QJsonValue &))
{
    const auto it = json.find(key);
    if (it == json.end())
        return;
    // A refused value leaves `target` absent and the member in place, so it ends up in exactly one
    // of the two. Nothing is thrown, which is what lets images keep unfamiliar values.
    target = take(it.value());
    if (target)
        json.erase(it);
}

std::optional<QString> stringValue(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

/// A whole number a double holds exactly, so writing it as an integer gives the same text.
std::optional<qint64> wholeNumberValue(const QJsonValue &value)
{
    // Beyond 2^53 = 9007199254740992 neighbouring integers share one double, so the limit itself
    // is refused as well.
    constexpr qint64 exactLimit = qint64(1) << 53;
    if (!value.isDouble())
        return std::nullopt;
    // The limit doubles as the fallback for values that are no qint64, so 0.5 comes back as the
    // limit and is refused by the next test, while 4096 passes unchanged.
    const qint64 whole = value.toInteger(exactLimit);
    if (whole >= exactLimit || whole <= -exactLimit || double(whole) != value.toDouble())
        return std::nullopt;
    return whole;
}

} // namespace

QJsonObject CrashDebugImage::toJson() const
{
    // Starting from the untyped members lets a typed value replace one of the same key. When the
    // typed field is absent, a kept value such as a textual "image_size" survives.
    QJsonObject json = otherMembers;
    put(json, "type", type);
    put(json, "code_file", codeFile);
    put(json, "image_addr", imageAddress);
    put(json, "image_size", imageSize);
    return json;
}

CrashDebugImage CrashDebugImage::fromJson(const QJsonObject &json)
{
    CrashDebugImage image;
    // Begins with a copy of everything; each call below moves one accepted member out, and the
    // remainder is what otherMembers keeps.
    image.otherMembers = json;
    takeMember(image.otherMembers, QLatin1StringView("type"), image.type, stringValue);
    takeMember(image.otherMembers, QLatin1StringView("code_file"), image.codeFile, stringValue);
    takeMember(image.otherMembers, QLatin1StringView("image_addr"), image.imageAddress, stringValue);
    takeMember(image.otherMembers, QLatin1StringView("image_size"), image.imageSize, wholeNumberValue);
    return image;
}

QJsonObject CrashEvent::toJson() const
{
    QJsonObject json{{"event_id", eventId}, {"level", level}};
    put(json, "timestamp", timestamp);
    put(json, "release", release);
    put(json, "dist", distribution);
    put(json, "environment", environment);
    put(json, "message", message);
    // Empty contexts leave their key out, and fromJson turns the missing key back into an empty
    // object.
    if (!contexts.isEmpty())
        json.insert(QLatin1String("contexts"), contexts);
    // The list's presence is tested, not its length: an empty list is written as an empty array,
    // so it stays distinct from no list after reading.
    if (exceptions)
        json.insert(QLatin1String("exceptions"), arrayOf(*exceptions, exceptionJson));
    putStacktrace(json, stacktrace);
    if (threads)
        json.insert(QLatin1String("threads"), arrayOf(*threads, threadJson));
    if (debugImages)
        json.insert(QLatin1String("debug_images"), arrayOf(*debugImages, [](const CrashDebugImage &image) { return image.toJson(); }));
    return json;
}

std::optional<CrashEvent> CrashEvent::fromJson(const QJsonObject &json)
{
    try {
        CrashEvent event;
        // A missing id or level becomes an empty string, so the one test below refuses both
        // missing and empty ones.
        event.eventId = optionalString(json, "event_id").value_or(QString());
        event.level = optionalString(json, "level").value_or(QString());
        if (event.eventId.isEmpty() || event.level.isEmpty())
            return std::nullopt;
        event.timestamp = optionalNumber(json, "timestamp");
        event.release = optionalString(json, "release");
        event.distribution = optionalString(json, "dist");
        event.environment = optionalString(json, "environment");
        event.message = optionalString(json, "message");
        // Contexts do not use the strict helpers: a value that is not an object becomes empty
        // contexts instead of rejecting the event.
        event.contexts = member(json, "contexts").toObject();
        event.exceptions = optionalList<CrashException>(json, "exceptions", exceptionFrom);
        event.stacktrace = stacktraceFrom(json);
        event.threads = optionalList<CrashThread>(json, "threads", threadFrom);
        // The image decoder itself accepts any object, but an array element that is not an object
        // still rejects the event.
        event.debugImages = optionalList<CrashDebugImage>(json, "debug_images", CrashDebugImage::fromJson);
        return event;
    } catch (const MalformedEvent &) {
        return std::nullopt;
    }
}

QString CrashEvent::newEventId()
{
    // The Id128 form is the UUID's digits without braces or hyphens.
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace kivora
