#pragma once

#include "KivoraPlatform/Cloud/CloudDatabaseScope.h"

#include <QString>

namespace kivora {

/// A silent push: a subscription of this account saw a change made by another process.
struct CloudPush {
    QString subscriptionID;
    CloudDatabaseScope databaseScope = CloudDatabaseScope::Private;
};

} // namespace kivora
