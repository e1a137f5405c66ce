#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kivora {

/// One settled award of a typing round or of a reading section: a row of typingAwards.
///
/// JSON: "id", "date", "stars" and, when present, "passage".
struct TypingAward {
    /// A typing round's UUID text, or a reading section's id (it contains a colon).
    QString id;
    /// When the award was settled.
    Date date;
    /// Tickets the wallet granted, 0 included.
    qint64 stars = 0;
    /// The passage of a reading section; none for a typing round.
    std::optional<QString> passage;

    static TypingAward fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const TypingAward &) const = default;
};

} // namespace kivora
