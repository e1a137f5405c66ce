/*
 * Applies the sign-in PIN rules to a profile value passed in by the caller, changing only its
 * verifier and attempts.
 */
#include "KivoraCore/Profiles/ChildPIN.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ProfileMessages.h"

namespace kivora::ChildPIN {

std::optional<PINVerifier> verifierToCheck(const ChildProfile &profile, Date now)
{
    // Comes first, so an unassigned profile is refused even when it has no PIN.
    if (!profile.available)
        throw PairingFailure(ProfileMessages::notAssigned);
    if (!profile.verifier)
        return std::nullopt;
    profile.attempts.checkLockout(now);
    if (!profile.verifier->isWellFormed())
        throw PairingFailure(QStringLiteral("PIN 校验数据损坏。"));
    return profile.verifier;
}

void recordOutcome(ChildProfile &profile, bool matched, Date now)
{
    if (matched)
        profile.attempts.reset();
    else
        profile.attempts.recordFailure(now);
}

void setVerifier(ChildProfile &profile, const std::optional<PINVerifier> &verifier)
{
    profile.verifier = verifier;
    // Without this, a lock-out earned against the old PIN would also block the new one.
    profile.attempts.reset();
}

} // namespace kivora::ChildPIN
