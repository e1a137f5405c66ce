// The checks of MacPairing that confirm a child's household assignment before wallet and
// game work, link a pending household child to a local profile, and reconcile the parent
// PIN with the family's record.
#include "Kivora/Pairing/MacPairing.h"

#include "KivoraCore/FamilyCloud/FamilyPINStore.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <algorithm>

namespace kivora {

namespace {

// Confirms with the cloud what this computer believes about a child or the parent PIN before
// relying on it. The three coroutines share one pattern: remember m_pinEpoch, wait for the cloud,
// ask held.gone() before touching members again, then compare the epoch. On a mismatch
// assignment() and linkAssignment() throw, while applyPINBinding() quietly returns.
const QString reselectChildText = QStringLiteral("请重新选择孩子档案。");
const QString awaitingParentText = QStringLiteral("等待家长设置或设备绑定更新。");
const QString assignmentChangedText = QStringLiteral("家庭分配已变化，请刷新后重新选择。");
/// How long rules read from the household stay fresh enough to apply.
constexpr double assignmentFreshSeconds = 120;

// A listed profile that is not available counts as missing. The result is a copy, so a caller can
// compare it with the live list after a wait.
std::optional<ChildProfile> availableProfile(const ChildSession &session, const QUuid &id)
{
    for (const ChildProfile &profile : session.profiles()) {
        if (profile.id == id && profile.available)
            return profile;
    }
    return std::nullopt;
}

} // namespace

// Returns the rules in force for the selected child or throws. A local profile is answered from
// the store at once; a household profile needs a cloud read, which reaches the store only after
// every check below has passed.
QCoro::Task<MacPairing::Assignment> MacPairing::assignment(QUuid profileID, TrainingStore &store)
{
    ChildSession &children = session();
    const QUuid login = children.loginSession();
    const qint64 epoch = m_pinEpoch;
    if (children.selected() != std::optional<QUuid>(profileID))
        throw PairingFailure(reselectChildText);
    const std::optional<ChildProfile> profile = availableProfile(children, profileID);
    if (!profile)
        throw PairingFailure(reselectChildText);

    // A profile without a family must have generation 0 on both sides. If the store reports
    // generation 2, for example, this throws.
    if (!profile->family) {
        const WalletView report = store.walletView();
        if (profile->generation != 0 || report.generation != 0)
            throw PairingFailure(QStringLiteral("档案绑定已变化。"));
        co_return Assignment{store.appliedRules(), 0, report.revision, false};
    }

    const QUuid installation = QUuid::fromString(m_installation);
    if (!profile->child || !profile->rewardZoneOwner || installation.isNull())
        throw PairingFailure(QStringLiteral("请使用已配对的家庭孩子档案。"));
    // Reports the rate limit as a cloud error without sending another request.
    if (m_retryWindow.isWaiting())
        throw CloudError(CloudErrorCode::RequestRateLimited, QString());

    // Taken before the request, so the wait itself uses up the limit: an answer after 119 seconds
    // is accepted, one after 120 is not.
    const double start = Clock::current().continuousTime();
    const Hold held = hold();
    std::optional<MacAssignment> assigned;
    std::exception_ptr failure;
    try {
        assigned = co_await held.service->macAssignment(installation, *profile->family, *profile->child,
                                                    *profile->rewardZoneOwner);
    } catch (...) {
        failure = std::current_exception();
    }
    if (held.gone())
        throw PairingFailure(awaitingParentText);
    // The caller gets the failure in either case, but one from an older epoch must not affect the
    // current retry window.
    if (failure) {
        if (m_pinEpoch == epoch)
            noteRetry(failure);
        std::rethrow_exception(failure);
    }

    const bool fresh = Clock::current().continuousTime() - start < assignmentFreshSeconds;
    // Compares the whole profile, so any edit made to it during the wait voids the answer, not
    // just its removal.
    const bool sameProfile = std::find(children.profiles().cbegin(), children.profiles().cend(), *profile)
        != children.profiles().cend();
    // With a local generation of 3 and a cloud generation of 4, nothing is applied and the caller
    // is told to wait.
    if (m_pinEpoch != epoch || children.loginSession() != login || !sameProfile || !fresh
        || profile->generation != assigned->child.generation)
        throw PairingFailure(awaitingParentText);

    const HouseholdChild &child = assigned->child;
    const QList<RewardCommand> commands = child.commands.value_or(QList<RewardCommand>());
    store.applyFamilyRules(child.rewardRules.value_or(RewardRules()), commands, profile->generation, child.revision,
                           Date::now());
    const bool resetsPIN = std::any_of(commands.cbegin(), commands.cend(), [](const RewardCommand &command) {
        return command.action == RewardCommand::Action::resetMacPIN;
    });
    if (resetsPIN)
        emit adminPINChanged(false);
    // The reward player's viewing follows the household when it is built on this computer.
    co_return Assignment{store.appliedRules(), profile->generation, child.revision, true};
}

QCoro::Task<> MacPairing::linkAssignment(MacAssignment pending, std::optional<QUuid> profileID)
{
    const qint64 epoch = m_pinEpoch;
    const QUuid installation = QUuid::fromString(m_installation);
    if (installation.isNull())
        throw KivoraError(assignmentChangedText);
    const Hold held = hold();
    const std::optional<MacActivityBinding> binding = co_await held.service->macAssignments(installation);
    if (held.gone() || !binding)
        throw KivoraError(assignmentChangedText);
    const auto found = std::find_if(binding->assignments.cbegin(), binding->assignments.cend(),
                                    [&pending](const MacAssignment &assignment) {
                                        return assignment.family == pending.family
                                            && assignment.child.id == pending.child.id;
                                    });
    // The pending entry may be old, so it is matched against a new read. If it was listed at
    // revision 7 and the household is now at 8, the parent has to choose again.
    if (found == binding->assignments.cend() || found->child.revision != pending.child.revision
        || m_pinEpoch != epoch)
        throw KivoraError(assignmentChangedText);

    ChildSession &children = session();
    if (ChildProfiles *catalog = children.catalog())
        catalog->apply(*found, profileID);
    QList<MacAssignment> waiting = children.pending();
    waiting.removeIf([&pending](const MacAssignment &assignment) { return assignment.child.id == pending.child.id; });
    children.setPending(waiting);
    children.reloadProfiles();
}

QCoro::Task<> MacPairing::applyPINBinding(PINBinding binding, qint64 token)
{
    const qint64 epoch = m_pinEpoch;
    LocalPIN record = LocalPIN::load();
    // A PIN saved before any scope existed is claimed for this family first. Without that, the
    // upload branch below would skip it.
    if (!record.familyScope && record.verifier) {
        record.familyScope = binding.scope;
        record.save();
    }
    FamilyPINStore *store = familyPINs();
    const Hold held = hold();
    const FamilyPIN family = co_await store->familyPIN(binding);
    if (held.gone())
        co_return;
    if (m_pinEpoch != epoch || m_version != token || m_changingPIN)
        co_return;

    // Loaded again because the stored PIN may have changed during the wait.
    record = LocalPIN::load();
    const bool hadVerifier = record.verifier.has_value();
    // The family's verifier wins over the local one. The local one is uploaded only when the
    // family has none and the scopes match, so a PIN from another scope never spreads.
    if (family.verifier) {
        if (record.verifier != family.verifier || record.familyScope != binding.scope) {
            record.setVerifier(family.verifier, binding.scope);
            record.save();
        }
    } else if (record.verifier && record.familyScope == binding.scope) {
        co_await store->updateFamilyPIN(*record.verifier, family);
        if (held.gone())
            co_return;
    }
    // Sent even when nothing changed; the argument is true only if no local verifier existed
    // before.
    emit adminPINChanged(!hadVerifier);
}

} // namespace kivora
