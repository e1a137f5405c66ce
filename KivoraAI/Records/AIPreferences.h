#pragma once

#include "KivoraAI/Records/AIConnection.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

namespace kivora {

/// The parents' AI settings of this computer.
struct AIPreferences {
    QList<AIConnection> profiles;
    std::optional<QUuid> defaultID;
    /// Whether children may use the assistant here.
    bool enabled = false;
    /// Requests per child and day.
    qint64 dailyLimit = 200;
    /// The current generation of the service configuration.
    QUuid routeID = QUuid::createUuid();

    /// The first connection whose id is `defaultID`.
    std::optional<AIConnection> defaultConnection() const;
    /// "<default connection's route key>|<ROUTE ID>", nothing without a default connection.
    std::optional<QString> currentRoute() const;

    static AIPreferences fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const AIPreferences &) const = default;
};

} // namespace kivora
