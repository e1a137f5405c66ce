#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Profiles/DeviceEvent.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kivora {

/// The computer's status as reported to the parents, carried in the household's child
/// record and in child backups. Optional members are left out of the JSON when absent.
struct DeviceStatus {
    Date observedAt;
    /// What the computer is doing, as a short text for the parents.
    QString activity;
    /// Whether the signed-in user is an administrator; absent when unknown.
    std::optional<bool> administrator;
    /// Whether the program starts at login.
    bool loginItem = false;
    std::optional<bool> libraryAvailable;
    std::optional<FreeVideoUsage> freeVideoUsage;
    /// The operating system's version text (key "macOS").
    QString macOS;
    QList<DeviceEvent> securityEvents;

    static DeviceStatus fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const DeviceStatus &) const = default;
};

} // namespace kivora
