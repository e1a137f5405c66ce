#pragma once

#include "KivoraPlatform/Cloud/CloudZoneID.h"

#include <QString>

namespace kivora {

/// Who asks the store: the account the process acts as, and the process's own random id
/// (pushes go to every process of an account except the one that made the change).
struct CloudCaller {
    QString account;
    QString origin;

    /// A user record name as this caller sees it: its own as the placeholder.
    QString nameForCaller(const QString &userRecordName) const
    {
        return userRecordName == account ? QString::fromLatin1(CloudZoneID::currentUserDefaultName)
                                         : userRecordName;
    }
    /// The account a name given by this caller stands for (the placeholder is itself).
    QString accountFromCaller(const QString &userRecordName) const
    {
        return userRecordName == QLatin1String(CloudZoneID::currentUserDefaultName) ? account : userRecordName;
    }
};

} // namespace kivora
