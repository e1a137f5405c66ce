#pragma once

#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Foundation/Date.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

namespace ActivityLineFastDecode {
class TextPool;
}

/// One entry of the activity journal as it is written on one line of "activity.jsonl": a
/// compact JSON object whose keys are the field names. "date" is RFC 3339 text in UTC with
/// whole seconds ("2024-03-10T08:30:00Z"); absent optionals are left out, never null.
struct ActivityLine {
    /// The entry's identity; lines of older versions may lack it.
    std::optional<QUuid> eventID;
    /// The household the entry belongs to.
    std::optional<QUuid> family;
    /// The household's identifier of the child concerned.
    std::optional<QUuid> child;
    /// The child's display name at the time of the entry.
    std::optional<QString> childName;
    /// The entry stays on this Mac and is never exported. Written only when true; "localOnly":
    /// false reads like a missing key.
    bool localOnly = false;
    Date date;
    /// "系统", "家长" or the child's name.
    QString actor;
    /// The local child profile concerned.
    std::optional<QUuid> profileID;
    /// A fixed text of the writer, such as "孩子登录".
    QString action;
    /// Free text; may be empty but is always written.
    QString detail;
    std::optional<ActivityModule> loggedModule;
    std::optional<VideoWatch> video;
    std::optional<VideoWatch::Destination> videoDestination;

    /// The stored module, or for a line that stores none the one its action and detail classify as.
    ActivityModule module() const;

    /// Requires "date", "actor", "action" and "detail"; ignores unknown keys. A member of the
    /// wrong type, a date in another form or an unknown module fails the whole line
    /// (DecodingError).
    static ActivityLine fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    /// The compact JSON text of the line, without its line feed. A line break inside a text
    /// is escaped, so the text never contains one. Throws EncodingError.
    QByteArray encoded() const;
    /// The line whose text (without its line feed) is `text`, or nothing when it does not
    /// decode: readers show such a line as unreadable instead of failing.
    static std::optional<ActivityLine> decode(QByteArrayView text);
    /// The same, sharing the texts `pool` read before.
    static std::optional<ActivityLine> decode(QByteArrayView text, ActivityLineFastDecode::TextPool &pool);
};

} // namespace kivora
