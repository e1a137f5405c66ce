#pragma once

#include "KivoraPlatform/Cloud/CloudRecordResults.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kivora {

/// One answer to "what changed in this zone since that token", in the order of the changes.
struct CloudZoneChanges {
    struct Deletion {
        CloudRecordID recordID;
        QString recordType;
    };

    /// Records saved since the token, each as it is now (with the desired keys only).
    CloudRecordResults modifications;
    QList<Deletion> deletions;
    /// Where the next request continues; opaque.
    QByteArray changeToken;
    /// The results limit cut the answer short; ask again from `changeToken`.
    bool moreComing = false;
};

} // namespace kivora
