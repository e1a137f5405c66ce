/*
 * Links a household's child to a profile on this computer, and packs a linked profile into a
 * backup. A link runs in three steps: planLink works out the result from the current list,
 * openForLink restores or checks the wallet database, and finishLink merges the learning settings
 * and writes the list. The write comes last, so an exception in the first two steps comes before
 * it. apply runs the steps in a row, while applyOffThread moves the database step to another
 * thread and compares m_writes to notice a list changed meanwhile. Open stores are shared through
 * m_openStores, keyed by database file name.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/ParentAccess/RunOffThread.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Profiles/ProfileMessages.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"

#include <QCoroFuture>

#include <algorithm>

namespace kivora {

namespace {

bool isSchoolGrade(qint64 grade)
{
    return std::ranges::find(LearningSettings::grades, grade) != LearningSettings::grades.end();
}

// The attempts go with the verifier, so that tries counted against the old PIN do not weigh on the
// next one.
void forgetPIN(ChildProfile &profile)
{
    profile.verifier.reset();
    profile.attempts = PINAttempts{};
}

/// Whether this computer's grade edit is newer than the household's (an absent revision counts as 0).
bool localGradeWins(const ChildProfile &existing, const HouseholdChild &child)
{
    const qint64 local = existing.gradeRevision.value_or(0);
    // A tie goes to the household: local 3 against 2 wins, 3 against 3 does not, and with no
    // revision on either side the household's settings are taken.
    return child.gradeRevision ? *child.gradeRevision < local : local > 0;
}

/// Whether this computer's edit of one unlock choice wins over the household's.
bool localChoiceWins(const LearningAccessEdit::Choice &local, const std::optional<LearningAccessEdit::Choice> &household)
{
    return household ? household->revision < local.revision : local.revision > 0;
}

/// The household's learning settings merged with the edits of `existing`, the profile of
/// the same generation on this computer (when there is one).
void mergeLearning(ChildProfile &work, const ChildProfile *existing, const HouseholdChild &child)
{
    // Edits made under another generation are not merged; the household's settings are then taken
    // whole.
    const bool sameGeneration = existing && existing->generation == child.generation;
    if (sameGeneration && existing->learning && localGradeWins(*existing, child)) {
        // Only the grade is this computer's here. The unlock choices come from the household until
        // the access edit below is laid over them.
        work.learning = LearningSettings{existing->learning->grade,
                                         child.learning ? child.learning->readingUnlocked : std::nullopt,
                                         child.learning ? child.learning->inputMethod : std::nullopt};
        work.gradeRevision = existing->gradeRevision;
    } else {
        work.learning = child.learning;
        work.gradeRevision = child.gradeRevision;
    }

    // Starts from the household's edit and settles each choice by its own revision. With reading
    // at local 4 against 3 and inputMethod at 2 against 2, reading comes from this computer and
    // inputMethod stays the household's.
    LearningAccessEdit edit = child.accessEdit.value_or(LearningAccessEdit{});
    if (sameGeneration && existing->accessEdit) {
        std::optional<bool> reading = work.learning ? work.learning->readingUnlocked : std::nullopt;
        std::optional<bool> inputMethod = work.learning ? work.learning->inputMethod : std::nullopt;
        const LearningAccessEdit &local = *existing->accessEdit;
        if (local.reading && localChoiceWins(*local.reading, edit.reading)) {
            edit.reading = local.reading;
            reading = local.reading->value;
        }
        if (local.inputMethod && localChoiceWins(*local.inputMethod, edit.inputMethod)) {
            edit.inputMethod = local.inputMethod;
            inputMethod = local.inputMethod->value;
        }
        // Runs for any local edit, even when neither choice won, so learning is set from here on;
        // without settings to take a grade from, it is 1.
        work.learning = LearningSettings{work.learning ? work.learning->grade : 1, reading, inputMethod};
    }
    // An edit holding no choice is stored as absent, so that it compares equal to no edit in
    // finishLink.
    work.accessEdit = edit.reading || edit.inputMethod ? std::optional(edit) : std::nullopt;
}

// Overwrites the generation and reset that planLink compares with the child's, so it must not run
// before planning is done.
void linkToChild(ChildProfile &work, const MacAssignment &assignment)
{
    const HouseholdChild &child = assignment.child;
    work.rewardZoneOwner = assignment.zoneOwner();
    work.family = assignment.family;
    work.child = child.id;
    work.name = child.name;
    work.generation = child.generation;
    work.reset = child.reset;
    work.available = !child.destination;
}

} // namespace

ChildProfile ChildProfiles::apply(const MacAssignment &assignment, const std::optional<QUuid> &local)
{
    assertOwnThread();
    LinkPlan plan = planLink(assignment, local);
    openForLink(plan);
    return finishLink(std::move(plan), assignment);
}

// The arguments are taken by value because the coroutine still needs them after its wait, when the
// caller's objects may be gone.
QCoro::Task<ChildProfile> ChildProfiles::applyOffThread(MacAssignment assignment, std::optional<QUuid> local)
{
    assertOwnThread();
    // Read before planning, so that a write at any time during the wait shows as a difference.
    const quint64 writes = m_writes;
    LinkPlan plan = planLink(assignment, local);
    // The plan is copied into the coroutine, which moves the history out of its own copy and
    // leaves this one whole for finishLink.
    co_await openForLinkOffThread(plan);
    // The plan was made from the list as it was; a list changed meanwhile is planned again.
    if (m_writes != writes)
        co_return apply(assignment, local);
    co_return finishLink(std::move(plan), assignment);
}

// Builds the future profile in work and keeps the listed one untouched in existing for the later
// merge and comparison. A plan carries a history to restore or a wallet to check, never both,
// because the restore branch returns early.
ChildProfiles::LinkPlan ChildProfiles::planLink(const MacAssignment &assignment, const std::optional<QUuid> &local)
{
    const HouseholdChild &child = assignment.child;
    // Checked before a store is opened, so a refused grade leaves the databases alone.
    if (child.learning && !isSchoolGrade(child.learning->grade))
        throw PairingFailure(ProfileMessages::gradeOutOfRange);
    const auto found = std::find_if(m_profiles.cbegin(), m_profiles.cend(), [&](const ChildProfile &profile) {
        return profile.family == assignment.family && profile.child == child.id;
    });
    LinkPlan plan;
    if (found != m_profiles.cend())
        plan.existing = *found;
    // The local id counts only when no profile is linked to this child yet; linking again finds
    // the same profile whatever id is given.
    plan.work = plan.existing ? *plan.existing : adoptedOrNewProfile(assignment, local);
    ChildProfile &work = plan.work;
    if (child.generation < work.generation)
        throw PairingFailure(QStringLiteral("这份设备绑定已过期。"));

    // Lower generations were refused above, so a difference means a higher one. Going from 1 to 2
    // without a seed throws, and an unconfirmed seed throws even when one is present.
    if (child.generation != work.generation) {
        if (assignment.awaitingConfirmedSeed)
            throw PairingFailure(QStringLiteral("请在家长端刷新设备，确认最新备份后再恢复。"));
        if (child.generation >= 2 && !assignment.seed)
            throw PairingFailure(QStringLiteral("等待云端钱包备份，暂时无法接续。"));
        if (assignment.seed) {
            planRestore(plan, assignment);
            return plan;
        }
    }
    // A new reset value voids the PIN set under the old one. A profile that was never linked has
    // no reset yet and keeps its PIN.
    if (work.reset && work.reset != child.reset)
        forgetPIN(work);
    // On a shared zone the family's copy of the wallet is the one to trust.
    const bool walletConfirmed = work.generation == child.generation && assignment.isSharedZone() && assignment.seed
        && assignment.seed->history.rewardReport
        && assignment.seed->history.rewardReport->generation == child.generation;
    if (walletConfirmed)
        plan.confirmedWallet = assignment.seed->history.rewardReport;
    return plan;
}

// A restore opens the store with no wallet to compare, since the backup's history is about to be
// put in. With neither part in the plan no database is opened.
void ChildProfiles::openForLink(const LinkPlan &plan)
{
    if (plan.restoredHistory)
        openStore(plan.work, std::nullopt)->restore(*plan.restoredHistory);
    else if (plan.confirmedWallet)
        openStore(plan.work, plan.confirmedWallet);
}

QCoro::Task<> ChildProfiles::openForLinkOffThread(LinkPlan plan)
{
    if (!plan.restoredHistory && !plan.confirmedWallet)
        co_return;
    const QString file = plan.work.databaseFileName();
    const QString path = storePath(file);
    const std::optional<RewardReport> confirmed = plan.restoredHistory ? std::nullopt : plan.confirmedWallet;
    std::optional<TrainingHistory> history = std::move(plan.restoredHistory);
    // A store already open is used again instead of opening its file twice. The captured shared
    // pointer keeps it alive while the job runs.
    if (const auto cached = m_openStores.find(file); cached != m_openStores.end()) {
        // Named futures: GCC 12 mishandles temporaries that capture by value in a co_await.
        QFuture<void> updated = runOffThread([store = cached->second, confirmed, history = std::move(history)] {
            if (confirmed)
                store->checkWalletAgainstCloud(*confirmed, Date::now());
            if (history)
                store->restore(*history);
        });
        co_await updated;
        co_return;
    }
    // Worked out before the job starts: the job uses only captured copies and never touches this
    // object from the other thread.
    const std::optional<LedgerBinding> binding = ledgerBinding(file, path);
    const bool checkLocalWallet = checksLocalWalletOnOpening(plan.work, confirmed.has_value());
    QFuture<std::shared_ptr<TrainingStore>> opening = runOffThread(
        [path, key = m_walletKey, familyRequired = m_familyRequired, confirmed, checkLocalWallet, binding,
         history = std::move(history)] {
            auto opened =
                std::make_shared<TrainingStore>(path, key, familyRequired, confirmed, checkLocalWallet, binding);
            if (history)
                opened->restore(*history);
            return opened;
        });
    const std::shared_ptr<TrainingStore> store = co_await opening;
    // Opened meanwhile by another operation: the store already cached is the one kept.
    if (!m_openStores.contains(file))
        keepOpenStore(file, path, store, binding);
}

QCoro::Task<> ChildProfiles::openStoreOffThread(QUuid id)
{
    assertOwnThread();
    // A copy, not a reference into the list, which may be rewritten during the wait.
    const ChildProfile profile = existingProfile(id);
    const QString file = profile.databaseFileName();
    if (m_openStores.contains(file))
        co_return;
    const QString path = storePath(file);
    const std::optional<LedgerBinding> binding = ledgerBinding(file, path);
    const bool checkLocalWallet = checksLocalWalletOnOpening(profile, false);
    // A named future: GCC 12 mishandles temporaries that capture by value in a co_await.
    QFuture<std::shared_ptr<TrainingStore>> opening =
        runOffThread([path, key = m_walletKey, familyRequired = m_familyRequired, checkLocalWallet, binding] {
            auto store =
                std::make_shared<TrainingStore>(path, key, familyRequired, std::nullopt, checkLocalWallet, binding);
            // The keyring write waits for the disk, so it is made here rather than on the GUI thread.
            if (binding && !binding->recorded)
                DeviceSecret::recordLedger(path);
            return store;
        });
    const std::shared_ptr<TrainingStore> store = co_await opening;
    // Opened meanwhile by another operation: the store already cached is the one kept.
    if (!m_openStores.contains(file))
        m_openStores.emplace(file, store);
}

ChildProfile ChildProfiles::finishLink(LinkPlan plan, const MacAssignment &assignment)
{
    ChildProfile &work = plan.work;
    const ChildProfile *existing = plan.existing ? &*plan.existing : nullptr;
    mergeLearning(work, existing, assignment.child);
    linkToChild(work, assignment);

    // An assignment that changes nothing ends here without rewriting the list.
    if (existing && work == *existing)
        return work;
    QList<ChildProfile> profiles;
    // Matching by id also replaces an adopted local profile, for which existing is empty. The
    // linked profile moves to the end of the list.
    std::copy_if(m_profiles.cbegin(), m_profiles.cend(), std::back_inserter(profiles),
                 [&work](const ChildProfile &profile) { return profile.id != work.id; });
    profiles.append(work);
    write(profiles);
    return work;
}

// Runs during planning, so the ledger check below stays on the calling thread even for
// applyOffThread.
ChildProfile ChildProfiles::adoptedOrNewProfile(const MacAssignment &assignment, const std::optional<QUuid> &local)
{
    if (!local)
        return ChildProfile::make(QUuid::createUuid(), assignment.child.name);
    const ChildProfile *profile = findProfile(*local);
    // Adoption is for a child's first generation only. A seed would bring a second history beside
    // the local one, and a profile with a family is already taken; an unknown id gets the same
    // message.
    if (assignment.child.generation != 1 || assignment.seed || !profile || profile->family)
        throw PairingFailure(QStringLiteral("本机档案已关联。"));
    // The child's household history starts from this ledger: it must be sound.
    if (!openStore(*profile, std::nullopt)->isLocalWalletIntact())
        throw WalletIntegrityFailure();
    return *profile;
}

void ChildProfiles::planRestore(LinkPlan &plan, const MacAssignment &assignment)
{
    const HouseholdChild &child = assignment.child;
    const ChildBackup &seed = *assignment.seed;
    ChildProfile &work = plan.work;
    // Generation 3 gives a name ending in "-g3.sqlite", so restored generations of one profile do
    // not share a file name.
    work.generationFile = uuidText(work.id) + QStringLiteral("-g") + QString::number(child.generation)
        + QStringLiteral(".sqlite");
    plan.restoredHistory = seed.history;
    // The backup's avatar comes first, then the household's; with neither, the profile keeps its
    // own.
    if (seed.avatar)
        work.avatar = seed.avatar;
    else if (child.avatar)
        work.avatar = child.avatar;
    // A backup made under another reset must not bring its old PIN back. forgetPIN has to run
    // before the verifier is set, since it clears that too.
    const std::optional<PINVerifier> pin = seed.reset == child.reset ? seed.pin : std::nullopt;
    forgetPIN(work);
    work.verifier = pin;
}

ChildBackup ChildProfiles::snapshot(const ChildProfile &profile)
{
    assertOwnThread();
    // The reset value is filled in by linking, so an unlinked profile is refused before its store
    // is opened.
    if (!profile.reset)
        throw PairingFailure(QStringLiteral("档案尚未完成关联。"));
    return backup(profile, store(profile.id)->history(true));
}

ChildBackup ChildProfiles::backup(const ChildProfile &profile, const TrainingHistory &history)
{
    if (!profile.reset)
        throw PairingFailure(QStringLiteral("档案尚未完成关联。"));
    ChildBackup backup = ChildBackup::make(history, profile.verifier, *profile.reset);
    backup.avatar = profile.displayAvatar();
    // Both parts are needed: without a revision, a grade could not be weighed against another edit
    // as localGradeWins does.
    if (profile.learning && profile.gradeRevision)
        backup.gradeEdit = GradeEdit{profile.learning->grade, *profile.gradeRevision};
    backup.accessEdit = profile.accessEdit;
    return backup;
}

} // namespace kivora
