#pragma once

#include <QString>

#include <utility>

namespace kivora {

/// A database subscription: a change of a record of `recordType` in any zone the subscriber
/// sees through that database sends a silent push carrying `subscriptionID` to the
/// subscriber's other containers. No aggregate, for the reason CloudZoneID gives.
struct CloudSubscription {
    CloudSubscription() = default;
    CloudSubscription(QString subscriptionID, QString recordType, bool silent = true)
        : subscriptionID(std::move(subscriptionID)), recordType(std::move(recordType)), silent(silent)
    {
    }

    QString subscriptionID;
    QString recordType;
    /// Content-available only: no alert, sound or badge.
    bool silent = true;

    bool operator==(const CloudSubscription &) const = default;
};

} // namespace kivora
