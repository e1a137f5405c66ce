/*
 * Records watched time, pauses, endings and ticket adjustments as ledger events, and gathers the
 * state that viewing is judged by. viewingState joins the rules in force, the day's events and the
 * running figures; recordWatch starts from it, and the ticket purchases use it too. The local
 * pause lives in the day's events alone, while the continuous pause is a flag in the stored policy
 * with an event beside it. The writes here span several steps and open no transaction themselves,
 * so the caller's must hold them together.
 */
#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/FreeVideoTally.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"
#include "KivoraCore/Wallet/WalletTotals.h"

// Viewing time in the ledger: what the reward player records while videos play, and what a
// parent at this computer does to today's viewing. Every control leaves a ledger event.
namespace kivora::WalletLedger {

using namespace Rows;

namespace {

using Kind = WalletEvent::Kind;

constexpr qint64 largestAdjustment = 10000;

/// The last local pause or resumption of the family day of `date`, if any.
std::optional<Kind> lastLocalPauseChange(Date date, Database &database)
{
    const QString day = appliedRewards(database).rules.familyDay(date);
    const QList<WalletEvent> dayEvents = events(database, day);
    if (const WalletEvent *last = WalletEvent::lastLocalPauseChange(dayEvents, day))
        return last->kind;
    return std::nullopt;
}

} // namespace

void recordFreeVideoTime(const QString &day, const QUuid &session, qint64 milliseconds, Database &database)
{
    FreeVideoTally::record(day, session, milliseconds, database);
}

ViewingState viewingState(Date date, Database &database, ViewingRead read)
{
    const AppliedRewards applied = appliedRewards(database);
    ViewingState state{applied.rules, applied.generation, applied.rules.familyDay(date), {}, {}};
    // The day first: unless this connection found every row intact before, it checks them.
    state.dayEvents = read == ViewingRead::shown ? eventsAsShown(database, state.day) : events(database, state.day);
    state.ledger = ledgerFigures(database);
    return state;
}

ViewingState recordWatch(qint64 seconds, const QUuid &session, qint64 sequence, Date date, Database &database)
{
    // Read as for a purchase, since the time left decides what is written: the reading for display
    // may return a day whose whole ledger is not yet checked.
    ViewingState state = viewingState(date, database, ViewingRead::paysOrSpends);
    const QString id = WalletEventID::watch(session, sequence);
    // A report repeated with the same session and sequence is not charged twice; the state just
    // read already contains it.
    if (ledgerHolds(id, database))
        return state;
    // Time beyond what is left is dropped, not owed: a report of 30 seconds with 12 left records
    // -12, and with none left, or a report below 1, nothing is written.
    const qint64 counted = std::min(state.totals().watchableSeconds(state.rules, date), seconds);
    if (counted < 1)
        return state;
    const WalletEvent watch = eventUnderRules(id, Kind::watch, 0, -counted, QStringLiteral("观看视频"), date, database);
    append(watch, database);
    // As a read after this write would give it.
    if (watch.day == state.day)
        state.dayEvents.append(watch);
    // Outside the test of the day, because the running figures span the whole ledger and not one
    // day.
    state.ledger.count(watch);
    return state;
}

void endViewingLocally(Date date, Database &database)
{
    // A new id on each call, so every ending is an event of its own; it moves neither tickets nor
    // seconds.
    append(eventUnderRules(WalletEventID::parentMacEnd(QUuid::createUuid()), Kind::endViewing, 0, 0,
                           QStringLiteral("本机家长结束观看"), date, database),
           database);
}

QString checkedAdjustmentReason(qint64 amount, const QString &reason)
{
    const QString trimmed = reason.trimmed();
    // The limit itself is allowed in both directions: 10000 and -10000 pass, 10001 does not. A
    // reason of blanks alone counts as missing.
    if (trimmed.isEmpty() || amount == 0 || amount < -largestAdjustment || amount > largestAdjustment)
        throw PairingFailure(QStringLiteral("请填写有效的心愿券张数和奖惩原因。"));
    return trimmed;
}

void appendLocalAdjustment(qint64 amount, const QString &reason, const QUuid &adjustment, Date date,
                           Database &database)
{
    // The check throws before anything is appended. The event's id comes from `adjustment`, so a
    // repeated request must bring the same one to be recognisable as the same adjustment.
    const QString note = QStringLiteral("本机家长 · ") + checkedAdjustmentReason(amount, reason);
    append(eventUnderRules(WalletEventID::parentMac(adjustment), Kind::adjustment, amount, 0, note, date, database),
           database);
}

void setLocalViewingPause(bool paused, Date date, Database &database)
{
    const std::optional<Kind> last = lastLocalPauseChange(date, database);
    const Kind wanted = paused ? Kind::localPause : Kind::localResume;
    // A day without a pause event counts as running, so resuming it writes nothing, while a first
    // pause does. Repeating the last change writes nothing either.
    if (last == wanted || (!last && !paused))
        return;
    const QString note = paused ? QStringLiteral("本机家长暂停了今天的观看") : QStringLiteral("本机家长恢复了今天的观看");
    append(eventUnderRules(WalletEventID::parentMacViewing(QUuid::createUuid()), wanted, 0, 0, note, date, database),
           database);
}

void setContinuousViewingPause(bool paused, Date date, Database &database)
{
    // The stored policy record is what gets changed and written back, or default rules when none
    // is stored yet.
    AppliedRewards stored =
        RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{});
    if (stored.rules.paused == paused)
        return;
    // Runs for both directions: a local pause left from earlier today would otherwise remain in
    // the day's events once the continuous one is lifted. It comes after the test above, so a call
    // that changes nothing leaves the local pause alone.
    setLocalViewingPause(false, date, database);
    stored.rules.paused = paused;
    // A missing revision counts as 0, so the first change gives 1. The record's own generation and
    // revision, which purchases are confirmed against, are not touched here.
    stored.rules.pauseRevision = stored.rules.pauseRevision.value_or(0) + 1;
    RewardState::write(stored, RewardState::Key::policy, database);
    const QString note = paused ? QStringLiteral("家长持续暂停观看") : QStringLiteral("家长已解除持续暂停");
    append(eventUnderRules(WalletEventID::parentMacContinuousViewing(QUuid::createUuid()), Kind::catalog, 0, 0, note,
                           date, database),
           database);
}

} // namespace kivora::WalletLedger
