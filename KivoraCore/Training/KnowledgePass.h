#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kivora {

/// One passed knowledge lesson: a row of knowledgePass (one pass per lesson).
///
/// JSON: "lessonID", "date", "stars" and, when present, "seconds".
struct KnowledgePass {
    QString lessonID;
    /// How long the lesson was read, in seconds; none for a pass recorded without it.
    std::optional<qint64> seconds;
    Date date;
    /// Tickets the pass was worth.
    qint64 stars = 0;

    static KnowledgePass fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const KnowledgePass &) const = default;
};

} // namespace kivora
