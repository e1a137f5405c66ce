#pragma once

#include <QJsonValue>
#include <QString>

namespace kivora {

/// A prize as offered for or granted to one win.
struct GameRewardResult {
    /// Tickets.
    qint64 amount = 0;
    /// Explains the prize or its absence.
    QString reason;

    static GameRewardResult fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GameRewardResult &) const = default;
};

} // namespace kivora
