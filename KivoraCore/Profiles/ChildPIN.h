#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <optional>

/// The rules of a child's sign-in PIN on one profile value. The digest itself is derived by
/// the caller (off the GUI thread) between verifierToCheck and recordOutcome; ChildProfiles
/// runs the whole sequence and stores the result.
namespace kivora::ChildPIN {

/// The verifier a PIN has to match to open `profile` at `now`, or nothing when the profile
/// has no PIN and accepts any text. Throws PairingFailure "此档案目前未分配给本机。" for a
/// profile this computer may not use, the lock-out sentence while locked out (the try is
/// not counted), and "PIN 校验数据损坏。" for a malformed verifier.
std::optional<PINVerifier> verifierToCheck(const ChildProfile &profile, Date now);

/// Counts the outcome of a check made at `now`: a match forgets earlier failures; a
/// mismatch (including any text that is not 4 to 6 ASCII digits) counts one more failure,
/// locking further tries out for 300 s × 2^(n − 3) from the third one on.
void recordOutcome(ChildProfile &profile, bool matched, Date now);

/// Installs `verifier` (nothing removes the PIN) and forgets every failure.
void setVerifier(ChildProfile &profile, const std::optional<PINVerifier> &verifier);

} // namespace kivora::ChildPIN
