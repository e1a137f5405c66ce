#pragma once

#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One journal entry in the form the family's cloud activity zone keeps it. The JSON keys
/// are the member names; the date is seconds since 2001 as everywhere in cloud payloads.
struct FamilyActivityEvent {
    /// The line's "eventID" as upper-case UUID text, or for a line without one a digest of
    /// its offset and bytes, so that exporting a line again gives the same id.
    QString id;
    QUuid family;
    /// This computer's installation id.
    QUuid device;
    std::optional<QUuid> profile;
    std::optional<QUuid> child;
    std::optional<QString> childName;
    Date date;
    QString actor;
    QString action;
    QString detail;
    std::optional<ActivityModule> loggedModule;
    std::optional<VideoWatch> video;

    /// The logged module, or for older entries the one their action and detail classify as.
    ActivityModule module() const;
    /// Whether the parents see this event: child sessions and security every time, the
    /// program's start and normal quit, and the creation and renaming of child profiles and
    /// the switching of launch at login. Nothing of learning, games, rewards or videos.
    bool isDeviceAuditEvent() const;
    /// Whether `other` is this same event as published: every field but the child and its
    /// name, the module as derived, and a watch by title, source and seconds.
    bool isSameEvent(const FamilyActivityEvent &other) const;

    static FamilyActivityEvent fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const FamilyActivityEvent &) const = default;
};

} // namespace kivora
