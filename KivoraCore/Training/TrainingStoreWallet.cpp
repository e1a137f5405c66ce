/*
 * Gives the wallet's operations their database access: each method opens a read or a write and
 * leaves the bookkeeping to WalletLedger or GameRewards. Methods that change the ledger take the
 * date from the caller, which lets one moment be used across several calls. A few do some work
 * before the transaction, such as checking an adjustment or dropping an empty time report.
 */
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/WalletLedger.h"

namespace kivora {

FreeVideoUsage TrainingStore::freeVideoUsage(const RewardRules &rules, Date date)
{
    bool damaged = false;
    // The read reports damage through the flag, because the marking needs a write and has to wait
    // until the read is over.
    const FreeVideoUsage usage = read([&rules, date, &damaged](Database &database) {
        return WalletLedger::freeVideoUsage(database, rules, date, &damaged);
    });
    // The day stays used up once the damage is repaired: the new record says so.
    if (damaged)
        write([&rules, date](Database &database) { WalletLedger::markFreeVideoDayUsedUp(database, rules, date); });
    // This is the usage found by the read; it is not fetched again after the day was marked.
    return usage;
}

void TrainingStore::redeemMinutes(qint64 minutes, const QUuid &requestID, qint64 generation, qint64 revision,
                                  const std::optional<qint64> &expectedPrice, bool hasLibraryVideos, Date date)
{
    // The request id, generation, revision and expected price reach the ledger unchanged; nothing
    // is checked here. The captures by reference rely on the write finishing before this method
    // returns.
    write([&](Database &database) {
        WalletLedger::redeemMinutes(database, minutes, requestID, generation, revision, expectedPrice,
                                    hasLibraryVideos, date);
    });
}

void TrainingStore::orderGift(const GiftItem &gift, const QUuid &orderID, qint64 generation, qint64 revision, Date date)
{
    write([&](Database &database) { WalletLedger::orderGift(database, gift, orderID, generation, revision, date); });
}

void TrainingStore::settleGiftOrder(const QUuid &orderID, const std::optional<QString> &refundReason, Date date)
{
    const RewardCommand command = WalletLedger::settlementCommand(orderID, refundReason);
    write([&](Database &database) { WalletLedger::settleGiftOrder(database, orderID, command, date); });
}

void TrainingStore::recordFreeVideoTime(const QString &day, const QUuid &session, qint64 milliseconds)
{
    // Zero or negative time ends here without opening a write; 1 ms is the smallest amount
    // recorded.
    if (milliseconds < 1)
        return;
    write([&](Database &database) { WalletLedger::recordFreeVideoTime(day, session, milliseconds, database); });
}

ViewingState TrainingStore::recordWatch(qint64 seconds, const QUuid &session, qint64 sequence,
                                                     Date date)
{
    return write([&](Database &database) { return WalletLedger::recordWatch(seconds, session, sequence, date, database); });
}

ViewingState TrainingStore::viewingState()
{
    // The state is judged at the moment the read runs, as the caller supplies no date.
    return m_queue->read([](Database &database) { return WalletLedger::viewingState(Date::now(), database); });
}

void TrainingStore::endViewingLocally(Date date)
{
    write([date](Database &database) { WalletLedger::endViewingLocally(date, database); });
}

void TrainingStore::localAdjustment(qint64 amount, const QString &reason, const QUuid &adjustment, Date date)
{
    // Runs ahead of the write, so a refused amount or reason throws before a transaction is
    // opened.
    WalletLedger::checkedAdjustmentReason(amount, reason);
    write([&](Database &database) { WalletLedger::appendLocalAdjustment(amount, reason, adjustment, date, database); });
}

void TrainingStore::setLocalViewingPause(bool paused, Date date)
{
    write([=](Database &database) { WalletLedger::setLocalViewingPause(paused, date, database); });
}

void TrainingStore::setContinuousViewingPause(bool paused, Date date)
{
    write([=](Database &database) { WalletLedger::setContinuousViewingPause(paused, date, database); });
}

GameRewardResult TrainingStore::miniGamePrizeOffer(const MiniGameKind &kind, ComputerDifficulty difficulty, Date date)
{
    // Only a quote: it runs in a read, and booking a win is a separate call.
    return read([&kind, difficulty, date](Database &database) {
        return GameRewards::prizeOffer(kind, difficulty, date, database);
    });
}

GameRewardResult TrainingStore::boardGamePrizeOffer(BoardGameKind kind, ComputerDifficulty difficulty, Date date)
{
    // Board games are turned into a mini game kind, so both sorts get their offer by the same
    // path.
    return miniGamePrizeOffer(MiniGameKind::board(kind), difficulty, date);
}

} // namespace kivora
