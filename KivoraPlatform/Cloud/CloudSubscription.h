#pragma once

#include <QString>

namespace kivora {

/// A database subscription: a change of a record of `recordType` in any zone the subscriber
/// sees through that database sends a silent push carrying `subscriptionID` to the
/// subscriber's other processes.
struct CloudSubscription {
    QString subscriptionID;
    QString recordType;
    /// Content-available only: no alert, sound or badge.
    bool silent = true;

    bool operator==(const CloudSubscription &) const = default;
};

} // namespace kivora
