// The child session's household sync: the local profiles follow the household's
// assignments, and each assigned child's state goes back to the parents.

#include "KivoraCore/Session/ChildSession.h"

#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/TaskFailure.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Training/ClockSample.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <algorithm>
#include <exception>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// The digest the parents' copy of a backup is compared by: SHA-256 of the backup's JSON
/// with sorted keys, followed by the child's revision in decimal.
QByteArray householdBackupDigest(const ChildBackup &backup, qint64 revision)
{
    QByteArray bytes = Json::serialize(backup.toJson(), {.sortedKeys = true});
    bytes += QByteArray::number(revision);
    return Crypto::sha256(bytes);
}

/// The child a backup of an older single-child pairing may be taken over for: its
/// generation-1 child without a backup to start from, named by the pairing's child id.
bool isOlderPairingsChild(const MacAssignment &assignment, const FamilyStatus &status)
{
    if (assignment.child.generation != 1 || assignment.seed || !status.receipt)
        return false;
    const QUuid childID = QUuid::fromString(status.childID);
    return !childID.isNull() && childID == assignment.child.id;
}

/// The parents' copy of a linked child, made from its store: its whole learning history
/// with the wallet, and the device status with today's free-video time under the rules in
/// force; with the digest it is compared by.
struct HouseholdReport {
    ChildBackup backup;
    QByteArray digest;
};

HouseholdReport readHouseholdReport(Database &database, const ChildProfile &profile, DeviceStatus deviceStatus,
                                    qint64 revision)
{
    ChildBackup backup = ChildProfiles::backup(profile, TrainingStore::historyRows(database, true));
    const RewardRules rules = WalletLedger::appliedRewards(database).rules;
    deviceStatus.freeVideoUsage = WalletLedger::freeVideoUsage(database, rules, deviceStatus.observedAt);
    backup.deviceStatus = std::move(deviceStatus);
    QByteArray digest = householdBackupDigest(backup, revision);
    return {std::move(backup), std::move(digest)};
}

bool hasResetPINCommand(const HouseholdChild &child)
{
    const QList<RewardCommand> commands = child.commands.value_or(QList<RewardCommand>());
    return std::any_of(commands.cbegin(), commands.cend(), [](const RewardCommand &command) {
        return command.action == RewardCommand::Action::resetMacPIN;
    });
}

/// Adds the problem line of the child `name` for `failure` (when there is one), unless the
/// failure concerns every child (the cloud binding, the account, the network, a cancelled
/// run): that one is thrown on, ending the run, so that the pairing pass can tell a lost
/// binding apart and drop what belonged to it.
void keepChildProblem(const QString &name, const std::exception_ptr &failure, QStringList &problems)
{
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError &) {
        throw;
    } catch (const InactiveDeviceBinding &) {
        throw;
    } catch (const OperationCancelled &) {
        throw;
    } catch (...) {
        problems.append(problemLine(name, failure));
    }
}

} // namespace

DeviceHealth &ChildSession::deviceHealth() const
{
    return m_deviceHealth ? *m_deviceHealth : DeviceHealth::shared();
}

void ChildSession::setHouseholdProblems(const QStringList &problems)
{
    if (problems == m_householdProblems)
        return;
    m_householdProblems = problems;
    emit householdProblemsChanged();
}

QCoro::Task<QStringList> ChildSession::syncHousehold(QList<MacAssignment> assignments, QUuid device,
                                                     FamilyStatus status, FamilyPairing &service, int version,
                                                     std::function<int()> pairingVersion, QList<QUuid> unreadable)
{
    if (!m_catalog || m_testing)
        co_return QStringList();
    emit householdAssignmentsRead(assignments, unreadable);
    m_catalog->restrict(assignments, unreadable);
    reloadProfiles();
    // A child held for the parent's choice stays held while its record does not read.
    QList<MacAssignment> held = m_pending;
    held.removeIf([&unreadable](const MacAssignment &assignment) { return !unreadable.contains(assignment.child.id); });
    setPending(held);

    QStringList problems;
    std::exception_ptr runFailure;
    try {
        if (co_await reportLateWallets(assignments, unreadable, device, service, version, pairingVersion)) {
            for (const MacAssignment &assignment : assignments) {
                if (pairingVersion() != version)
                    break;
                std::exception_ptr failure;
                try {
                    if (!co_await syncAssignment(assignment, status, service, version, pairingVersion, problems))
                        break;
                } catch (...) {
                    failure = std::current_exception();
                }
                keepChildProblem(assignment.child.name, failure, problems);
            }
        }
    } catch (...) {
        runFailure = std::current_exception();
    }
    // The lines of the children passed before a failure that ends the run stay shown.
    setHouseholdProblems(problems);
    if (runFailure)
        std::rethrow_exception(runFailure);
    co_return problems;
}

QCoro::Task<bool> ChildSession::reportLateWallets(QList<MacAssignment> assignments, QList<QUuid> unreadable,
                                                  QUuid device, FamilyPairing &service, int version,
                                                  std::function<int()> pairingVersion)
{
    const QList<ChildProfile> profiles = m_profiles;
    for (const ChildProfile &profile : profiles) {
        if (profile.available || !profile.family || !profile.child || unreadable.contains(*profile.child))
            continue;
        const bool stillAssigned = std::any_of(assignments.cbegin(), assignments.cend(),
                                               [&profile](const MacAssignment &assignment) {
                                                   return assignment.child.id == *profile.child;
                                               });
        if (stillAssigned)
            continue;
        // A late wallet that cannot be handed over ends the run before any assignment: the
        // parents must not see the children's new state while events of one are missing.
        const ChildBackup backup = m_catalog->snapshot(profile);
        co_await service.lateWallet(backup, *profile.family, *profile.child, device, profile.generation);
        if (pairingVersion() != version)
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ChildSession::syncAssignment(MacAssignment assignment, FamilyStatus status, FamilyPairing &service,
                                               int version, std::function<int()> pairingVersion, QStringList &problems)
{
    const HouseholdChild &child = assignment.child;
    const bool linked = std::any_of(m_profiles.cbegin(), m_profiles.cend(), [&](const ChildProfile &profile) {
        return profile.family && profile.child && *profile.family == assignment.family && *profile.child == child.id;
    });
    std::optional<QUuid> candidate;
    if (isOlderPairingsChild(assignment, status))
        candidate = m_catalog->legacyCandidate(status.pinBinding ? std::optional<QString>(status.pinBinding->scope)
                                                                 : std::nullopt);
    if (!linked && !candidate && child.generation == 1 && !assignment.seed) {
        const bool unlinkedProfile = std::any_of(m_profiles.cbegin(), m_profiles.cend(),
                                                 [](const ChildProfile &profile) { return !profile.family; });
        if (unlinkedProfile) {
            // The parent chooses on the profile page whether an existing profile becomes this child.
            QList<MacAssignment> pending = m_pending;
            pending.append(assignment);
            setPending(pending);
            co_return true;
        }
    }
    // Opening, migrating and restoring the child's database run on the thread pool.
    const ChildProfile profile = co_await m_catalog->applyOffThread(assignment, candidate);
    reloadProfiles();
    if (pairingVersion() != version)
        co_return false;
    co_await m_catalog->openStoreOffThread(profile.id);
    if (pairingVersion() != version)
        co_return false;

    std::optional<MacAssignment> current;
    if (child.device && !child.destination) {
        current = assignment;
        if (assignment.isSharedZone()) {
            current = co_await service.macAssignment(*child.device, assignment.family, child.id, assignment.zoneOwner());
            if (pairingVersion() != version || current->child.revision != child.revision)
                co_return false;
        }
    }

    const std::shared_ptr<TrainingStore> store = m_catalog->store(profile.id);
    // The family's rules, then the clock check, the reads, the backup and its digest: two
    // blocks queued together on the store's own worker (each its own transaction), so the
    // window keeps drawing and is woken once for both.
    // Named futures: GCC 12 mishandles temporaries that capture by value in a co_await.
    std::optional<QFuture<QStringList>> rulesApplied;
    if (current) {
        const HouseholdChild &assigned = current->child;
        rulesApplied = store->applyFamilyRulesInBackground(assigned.effectiveRules(),
                                                           assigned.commands.value_or(QList<RewardCommand>()),
                                                           assigned.generation, assigned.revision, Date::now());
    }
    const ClockSample sample = ClockSample::taken(Date::now(), Clock::current().uptime());
    // The clock sample is kept even when the report cannot be made.
    struct Outcome {
        std::optional<HouseholdReport> report;
        std::exception_ptr failure;
    };
    QFuture<Outcome> reportMade = store->queue().asyncWrite(
        [sample, profile, deviceStatus = deviceHealth().snapshot(m_selected == profile.id),
         revision = child.revision](Database &database) {
            ClockSample::check(sample, std::nullopt, 0, database);
            Outcome made;
            try {
                made.report = readHouseholdReport(database, profile, deviceStatus, revision);
            } catch (...) {
                made.failure = std::current_exception();
            }
            return made;
        });
    if (rulesApplied) {
        const QStringList refused = co_await *rulesApplied;
        if (pairingVersion() != version)
            co_return false;
        for (const QString &refusal : refused)
            problems.append(child.name + QStringLiteral("：") + refusal);
        if (hasResetPINCommand(current->child))
            emit parentPINReset();
        emit householdChildApplied(profile.id, *current);
    }
    const Outcome outcome = co_await reportMade;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    const ChildBackup &backup = outcome.report->backup;
    const QByteArray &digest = outcome.report->digest;
    if (m_reported.value(profile.id) == digest)
        co_return true;

    const double sentAt = Clock::current().continuousTime();
    const std::optional<CloudDate> stored = co_await service.saveTrainingBackup(backup, assignment);
    std::optional<Date> serverTime;
    if (stored)
        serverTime = Date::fromUnixSeconds(stored->secondsSinceReferenceDate + CloudDate::referenceDateUnixSeconds);
    // The clock sample with the server's time, then the reported events out of the outbox:
    // each its own write on the store's worker, so the window does not wait for the disk.
    QFuture<void> clockRecorded = store->checkClockInBackground(Date::now(), Clock::current().uptime(), serverTime,
                                                                Clock::current().continuousTime() - sentAt);
    co_await clockRecorded;
    if (pairingVersion() != version)
        co_return false;
    if (backup.history.rewardReport) {
        QFuture<void> outboxCleared =
            m_catalog->store(profile.id)->removeReportedFromOutboxInBackground(*backup.history.rewardReport);
        co_await outboxCleared;
    }
    QHash<QUuid, QByteArray> reported = m_reported;
    reported.insert(profile.id, digest);
    setReported(reported);
    co_return true;
}

} // namespace kivora

#pragma GCC diagnostic pop
