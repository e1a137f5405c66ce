#pragma once

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/AdminAlerts.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/UnavailableBiometrics.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "tests/Kivora/ParentAccess/ParentAccessFakes.h"

namespace kivora::test {

/// Parent access over `challenge` as the child home's tests need it: the parent PIN from the
/// keychain, no fingerprint reader and an administrator right that answers as told.
struct TestParentAccess {
    explicit TestParentAccess(PINChallenge &challenge)
        : admin{{&challenge, &MacActivityLog::shared(), &biometrics, &administrator, &pairing, &alerts}}
    {
    }

    MacPairing pairing;
    UnavailableBiometrics biometrics;
    FakeAdministratorRight administrator;
    AdminAlerts alerts{nullptr};
    MacAdmin admin;
};

} // namespace kivora::test
