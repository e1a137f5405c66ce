#include "KivoraCore/Training/TrainingStore.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/BoardRoomCache.h"
#include "KivoraCore/Training/ClockSample.h"
#include "KivoraCore/Training/TrainingMigrations.h"
#include "KivoraCore/Training/TrainingSqlFunctions.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/RuleSeal.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace kivora {

namespace {

constexpr qsizetype signingKeyLength = 32;

/// A key of another length would still sign, but not with the device's ledger key.
void requireWellFormedKey(const std::optional<QByteArray> &signingKey)
{
    if (signingKey && signingKey->size() != signingKeyLength)
        throw PairingFailure(QStringLiteral("设备账本密钥损坏。"));
}

DatabaseConfiguration configuration(bool familyRequired, const std::optional<QByteArray> &signingKey,
                                    const std::optional<LedgerBinding> &binding)
{
    DatabaseConfiguration configuration;
    configuration.prepareConnection = [familyRequired, signingKey, binding](Database &database) {
        TrainingStore::prepareConnection(database, familyRequired, signingKey, binding);
    };
    // An award writes twice the pages of a plain insert: the commit that passes SQLite's
    // automatic checkpoint would copy the log itself, every few hundred awards. The worker
    // does it instead, at four times that size: each page that every award writes again
    // (the seal's, the last of the ledger and of its day index) is copied once for more
    // awards, and the database is flushed a quarter as often; each flush slows the commits
    // that run meanwhile. The log grows to some 16 MiB before it starts over; SQLite removes
    // it at closing, so a session that writes past 1,000 pages grows the file for longer,
    // and its commits from there to 4,000 pages cost some 15 % more. Below 1,000 pages both
    // sizes behave the same.
    configuration.backgroundCheckpointPages = TrainingStore::backgroundCheckpointPages;
    return configuration;
}

} // namespace

TrainingStore::TrainingStore(const QString &path, const std::optional<QByteArray> &signingKey, bool familyRequired,
                             const std::optional<RewardReport> &confirmedWallet, bool checkLocalWallet,
                             const std::optional<LedgerBinding> &binding)
{
    requireWellFormedKey(signingKey);
    m_boardRooms = std::make_unique<BoardRoomCache>(signingKey);
    m_queue = std::make_unique<DatabaseQueue>(path, configuration(familyRequired, signingKey, binding));
    TrainingMigrations::migrator().migrate(*m_queue);
    if (binding && !binding->recorded && signingKey) {
        // The first opening since the keyring keeps a record of this ledger: what the seals
        // vouch for now is bound to its owner; what they do not stays damaged.
        m_queue->write([](Database &database) {
            LedgerSeal::bindToOwner(database);
            RuleSeal::bindToOwner(database);
        });
    }
    if (confirmedWallet && signingKey)
        checkWalletAgainstCloud(*confirmedWallet, Date::now());
    if (checkLocalWallet)
        isLocalWalletIntact();
    else if (signingKey)
        verifyLedgerOnOpen();
    if (signingKey)
        checkOlderRowsInBackground();
    else
        m_olderRowsCheck = QtFuture::makeReadyFuture(true);
}

TrainingStore::~TrainingStore() = default;

void TrainingStore::prepareConnection(Database &database, bool familyRequired,
                                      const std::optional<QByteArray> &signingKey,
                                      const std::optional<LedgerBinding> &binding)
{
    TrainingSqlFunctions::install(database, familyRequired, signingKey, binding);
}

void TrainingStore::checkWalletAgainstCloud(const RewardReport &report, Date now)
{
    m_queue->write([&](Database &database) { WalletLedger::checkAgainstCloud(database, report, now); });
}

void TrainingStore::recoverLocalWallet(Date at)
{
    m_queue->write([at](Database &database) { WalletLedger::recoverLocally(database, at); });
}

bool TrainingStore::isLocalWalletIntact()
{
    return m_queue->write([](Database &database) { return WalletLedger::checkLocalWallet(database); });
}

RewardRules TrainingStore::appliedRules()
{
    return m_queue->read([](Database &database) { return WalletLedger::appliedRewards(database).rules; });
}

void TrainingStore::setWish(const QUuid &gift)
{
    m_queue->write([&gift](Database &database) { RewardState::write(gift, RewardState::Key::wish, database); });
}

QStringList TrainingStore::applyFamilyRules(const RewardRules &rules, const QList<RewardCommand> &commands,
                                            qint64 generation, qint64 revision, Date appliedAt)
{
    rules.validate();
    return m_queue->write([&](Database &database) {
        return WalletLedger::applyRules(database, generation, revision, rules, appliedAt, commands);
    });
}

QFuture<QStringList> TrainingStore::applyFamilyRulesInBackground(RewardRules rules, QList<RewardCommand> commands,
                                                                qint64 generation, qint64 revision, Date appliedAt)
{
    return m_queue->asyncWrite([rules = std::move(rules), commands = std::move(commands), generation, revision,
                                appliedAt](Database &database) {
        rules.validate();
        return WalletLedger::applyRules(database, generation, revision, rules, appliedAt, commands);
    });
}

RewardReport TrainingStore::rewardReport()
{
    return m_queue->read([](Database &database) { return WalletLedger::redemptionState(database); });
}

WalletView TrainingStore::walletView()
{
    return m_queue->read([](Database &database) { return WalletLedger::walletView(Date::now(), database); });
}

QFuture<QList<WalletEvent>> TrainingStore::walletEvents(const std::optional<QString> &day)
{
    return m_queue->asyncRead([day](Database &database) {
        QList<WalletEvent> events = WalletLedger::events(database, day);
        // Newest first; of two entries with the same date the one booked later comes first.
        std::reverse(events.begin(), events.end());
        std::stable_sort(events.begin(), events.end(),
                         [](const WalletEvent &a, const WalletEvent &b) { return b.date < a.date; });
        return events;
    });
}

QFuture<LedgerPage> TrainingStore::walletEventsPage(std::optional<qint64> olderThan, qsizetype size)
{
    return m_queue->asyncRead(
        [olderThan, size](Database &database) { return WalletLedger::eventsPage(database, olderThan, size); });
}

QSet<QString> TrainingStore::pendingGiftOrderIDs()
{
    return m_queue->read([](Database &database) { return WalletLedger::pendingGiftOrderIDs(database); });
}

void TrainingStore::removeReportedFromOutbox(const RewardReport &report)
{
    m_queue->write([&report](Database &database) { WalletLedger::removeFromOutbox(database, report); });
}

QFuture<void> TrainingStore::removeReportedFromOutboxInBackground(RewardReport report)
{
    return m_queue->asyncWrite(
        [report = std::move(report)](Database &database) { WalletLedger::removeFromOutbox(database, report); });
}

void TrainingStore::saveLearningEdit(const LearningRewardSettings &baseline, const LearningRewardSettings &settings)
{
    m_queue->write([&](Database &database) { WalletLedger::saveLearningEdit(baseline, settings, database); });
}

void TrainingStore::saveCatalogEdit(const RewardCatalogEdit &edit)
{
    m_queue->write([&edit](Database &database) { WalletLedger::saveCatalogEdit(edit, database); });
}

void TrainingStore::checkClock(Date wall, double uptime, const std::optional<Date> &server, double roundTrip)
{
    m_queue->write([&](Database &database) { ClockSample::record(wall, uptime, server, roundTrip, database); });
}

QFuture<void> TrainingStore::checkClockInBackground(Date wall, double uptime, std::optional<Date> server,
                                                   double roundTrip)
{
    return m_queue->asyncWrite([wall, uptime, server = std::move(server), roundTrip](Database &database) {
        ClockSample::record(wall, uptime, server, roundTrip, database);
    });
}

void TrainingStore::checkClockBeforeAward(Date wall, Database &database)
{
    // The raw "policy": a stored value that does not decode must fail the award.
    const AppliedRewards applied =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    // Only a wallet that no family manages is checked before each award.
    if (applied.generation != 0)
        return;
    ClockSample::check(ClockSample::taken(wall, Clock::current().uptime()), std::nullopt, 0, database);
}

void TrainingStore::verifyLedgerOnOpen()
{
    m_queue->write([](Database &database) { WalletLedger::verify(database); });
}

void TrainingStore::checkOlderRowsInBackground()
{
    using Verdict = OlderRowsScan::Verdict;
    // A slice of a few thousand rows takes a few milliseconds: a read of the window's waits
    // for no more than that.
    constexpr qint64 sliceRows = 4096;
    auto scan = std::make_shared<OlderRowsScan>();
    // Begun here, so that a day shown before the first slice is read as the check allows.
    auto verdict = std::make_shared<Verdict>(
        m_queue->read([&scan](Database &database) { return WalletLedger::beginOlderRowsCheck(database, *scan); }));
    m_olderRowsCheck = m_queue->asyncReadInSlicesThenWrite(
        [scan, verdict](Database &database) {
            if (*verdict == Verdict::underWay)
                *verdict = WalletLedger::checkOlderRowsSlice(database, *scan, sliceRows);
            return *verdict == Verdict::underWay;
        },
        // A short transaction that changes nothing while the rows are intact.
        [verdict](Database &database) {
            if (*verdict == Verdict::damaged) {
                WalletLedger::breakSealUnlessRowsIntact(database);
                return false;
            }
            // Once after an update or a repair: the balance's running figures, counted over the
            // rows just found intact, so that no later read counts every row.
            try {
                WalletLedger::sealFiguresUnlessCounted(database);
            } catch (const WalletIntegrityFailure &) {
                // A wallet marked damaged has no figures to count; it stays damaged.
            }
            return true;
        });
}

} // namespace kivora
