#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace kivora {

/// One frame of a call stack. Addresses are "0x"-prefixed hexadecimal text.
struct CrashFrame {
    std::optional<QString> instructionAddress;
    std::optional<QString> imageAddress;
    std::optional<QString> symbolAddress;
    std::optional<QString> function;
    std::optional<bool> inApp;
    /// The file of the module the frame runs in, as found on this machine.
    std::optional<QString> package;

    bool operator==(const CrashFrame &) const = default;
};

struct CrashStacktrace {
    QList<CrashFrame> frames;
    QMap<QString, QString> registers;

    bool operator==(const CrashStacktrace &) const = default;
};

/// How an exception was caught: "signal" for a fatal signal, "error" for a reported error.
struct CrashMechanism {
    QString type;
    std::optional<bool> handled;

    bool operator==(const CrashMechanism &) const = default;
};

struct CrashException {
    std::optional<QString> type;
    std::optional<QString> value;
    std::optional<qint64> threadId;
    std::optional<CrashMechanism> mechanism;
    std::optional<CrashStacktrace> stacktrace;

    bool operator==(const CrashException &) const = default;
};

struct CrashThread {
    qint64 id = 0;
    std::optional<QString> name;
    bool crashed = false;
    bool current = false;
    std::optional<CrashStacktrace> stacktrace;

    bool operator==(const CrashThread &) const = default;
};

/// One module loaded in the crashed process. The members this program writes are typed; any
/// other member of a stored image (or one of these keys holding another kind of value) is
/// kept as it came in `otherMembers`, so an image read and written again carries all it did.
struct CrashDebugImage {
    std::optional<QString> type;
    std::optional<QString> codeFile;
    std::optional<QString> imageAddress;
    std::optional<qint64> imageSize;
    QJsonObject otherMembers;

    /// Keys "type", "code_file", "image_addr", "image_size", then `otherMembers`.
    QJsonObject toJson() const;
    static CrashDebugImage fromJson(const QJsonObject &json);

    bool operator==(const CrashDebugImage &) const = default;
};

/// One event of the crash-reporting client: a crash found on disk or a captured error, as
/// stored in the reports folder and, after the before-send hook, as posted to the endpoint.
///
/// JSON keys: "event_id", "timestamp" (seconds since 1970), "level", "release", "dist",
/// "environment", "message", "contexts", "exceptions", "stacktrace", "threads",
/// "debug_images"; absent values leave their key out.
struct CrashEvent {
    QString eventId;
    std::optional<double> timestamp;
    QString level;
    std::optional<QString> release;
    std::optional<QString> distribution;
    std::optional<QString> environment;
    std::optional<QString> message;
    QJsonObject contexts;
    std::optional<QList<CrashException>> exceptions;
    std::optional<CrashStacktrace> stacktrace;
    std::optional<QList<CrashThread>> threads;
    std::optional<QList<CrashDebugImage>> debugImages;

    QJsonObject toJson() const;
    /// Absent when `json` is not an event of this form.
    static std::optional<CrashEvent> fromJson(const QJsonObject &json);

    /// A fresh event id: 32 lower-case hexadecimal digits.
    static QString newEventId();

    bool operator==(const CrashEvent &) const = default;
};

} // namespace kivora
