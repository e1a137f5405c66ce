#pragma once

#include "KivoraCore/FamilyCloud/PairedMacEndpoint.h"
#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace kivora {

struct AdminAccessReply;

/// One request of this computer for parent access, answered on a parent's phone. It lives
/// `lifetime` seconds; every comparison is over all five fields, so an answer counts only
/// for an exact copy of the live request. JSON keys are the field names.
struct AdminAccessRequest {
    static constexpr double lifetime = 120;

    QUuid id;
    QUuid family;
    QUuid device;
    Date expires;
    bool withdrawn = false;

    /// A fresh request of `endpoint`'s computer, expiring `lifetime` seconds after `now`.
    static AdminAccessRequest make(const PairedMacEndpoint &endpoint, Date now);

    /// Not withdrawn and `now` before `expires` (dead at exactly `expires`).
    bool isLive(Date now) const { return !withdrawn && now < expires; }
    /// The answer `reply` gives this request at `now`: none unless the request is live and
    /// the reply carries an exact copy of it.
    std::optional<bool> answer(const std::optional<AdminAccessReply> &reply, Date now) const;

    static AdminAccessRequest fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const AdminAccessRequest &) const = default;
};

/// A parent's answer: the request it answers, copied exactly, and the decision.
struct AdminAccessReply {
    AdminAccessRequest request;
    bool approved = false;

    static AdminAccessReply fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const AdminAccessReply &) const = default;
};

} // namespace kivora
