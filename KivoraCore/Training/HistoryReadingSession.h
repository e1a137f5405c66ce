#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

namespace kivora {

/// A reading practice session as the learning history and the readingSessions table carry
/// it: its id and its time of last change are read, the rest travels as it was stored.
///
/// JSON: the session's own object, which must hold a UUID "id" and a date "updatedAt".
struct HistoryReadingSession {
    QUuid id;
    Date updatedAt;
    /// The whole session object, the two members above included.
    QJsonObject json;

    static HistoryReadingSession fromJson(const QJsonValue &value);
    QJsonValue toJson() const { return json; }

    bool operator==(const HistoryReadingSession &) const = default;
};

} // namespace kivora
