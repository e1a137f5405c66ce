#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/GiftOrder.h"
#include "KivoraCore/Wallet/LedgerFigures.h"
#include "KivoraCore/Wallet/LedgerPage.h"
#include "KivoraCore/Wallet/LearningRewardSettings.h"
#include "KivoraCore/Wallet/OlderRowsScan.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/ViewingState.h"
#include "KivoraCore/Wallet/WalletView.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QList>
#include <QStringList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {
class Database;
}

/// The wish-ticket ledger and its bookkeeping in a child's training database.
///
/// Every operation runs inside the transaction its caller opened on `database` and never
/// opens, commits or rolls back one itself: whatever it throws ends the caller's
/// transaction, which then writes nothing. Ledger rows are signed by the database trigger
/// in the statement that inserts them; ids are idempotency keys, inserted at most once.
namespace kivora::WalletLedger {

/// The body of the migration "reward-wallet": creates the wallet tables, stores the
/// default rules under "policy" and turns the typing awards and knowledge passes stored
/// before the wallet existed into learning awards.
void migrate(Database &database);
/// What "reward-wallet" does instead on a ledger the keyring records as signed (the
/// migration's record, or the whole database, was lost): puts back the missing tables and
/// default rules, converts nothing and breaks the seal, so the wallet is damaged until a
/// repair and never starts afresh.
void restoreLostWallet(Database &database);

/// Appends `event` unless its id is already in the ledger (then nothing changes and no error
/// is raised); a new id is also queued in rewardOutbox. Throws WalletIntegrityFailure for an
/// event that moves tickets or seconds while the wallet is marked damaged.
void append(const WalletEvent &event, Database &database);

/// The verified events of the whole ledger, or of one family day, in append order. Throws
/// WalletIntegrityFailure when the wallet is marked damaged or any row read fails its
/// signature, does not decode, or disagrees with its id or day column; for the whole
/// ledger also when the seal does not vouch for the rows or the rules' seal for the rules.
QList<WalletEvent> events(Database &database, const std::optional<QString> &day = std::nullopt);

/// `events` of `day` for what a screen shows: the same checks, but a failure leaves the seal
/// as it is (a day read that pays or spends breaks it, so that the damage stays visible), and
/// while the check of every row after an opening is under way the day is read by its column
/// instead of waiting for that check (VerifiedLedgerDay::readAsShown).
QList<WalletEvent> eventsAsShown(Database &database, const QString &day);

/// The verified events of the family days from `firstDay` to `lastDay` ("yyyy-mm-dd"), in
/// append order: read by their day column while this connection holds every row intact
/// (VerifiedLedgerDay::wholeLedgerTrusted), else picked from `events` of the whole ledger.
/// Throws what `events` throws.
QList<WalletEvent> eventsOfDays(Database &database, const QString &firstDay, const QString &lastDay);

/// The verified events of the whole ledger booked before the row `olderThan` (from the last
/// row when not given), the last booked first, at most `size` of them: read by rowid while
/// this connection holds every row intact (VerifiedLedgerDay::wholeLedgerTrusted), after the
/// check of every row and the seal otherwise, so that a page vouches for its rows as `events`
/// of the whole ledger does. Throws what `events` throws.
LedgerPage eventsPage(Database &database, std::optional<qint64> olderThan, qsizetype size);

/// The check that opens a ledger: the rows that the last checkpoint vouches for are
/// trusted unread (LedgerCheckpoint), every later row is checked in full with the seal, and
/// a new checkpoint is stored after the last row (so it needs the caller's write
/// transaction). Throws WalletIntegrityFailure as `events` does. `olderRowsIntact` checks
/// the trusted rows afterwards.
void verify(Database &database);

/// The figures of the whole ledger: its sealed running figures (SealedLedgerFigures) when
/// they count, otherwise summed over every verified row as `events` reads them. A caller that
/// must know the rows intact reads a day first (`events` with a day), which checks every row
/// unless that was done on this connection with nothing but its own appends since.
LedgerFigures ledgerFigures(Database &database);

/// After the check of every row found the ledger intact, in the caller's write transaction:
/// unless the sealed running figures count already, counts them over every verified row and
/// seals them (reads every row once, after an update or a repair).
void sealFiguresUnlessCounted(Database &database);

/// The check of every row and the seal that follows an opening, which trusted the rows
/// under its checkpoint unread; reads only. False when a row or the seal fails; true for a
/// wallet already marked damaged and for a ledger without a seal (its opening read every row).
bool olderRowsIntact(Database &database);

/// The start of `olderRowsIntact`'s check cut into slices, in the caller's read transaction:
/// intact (nothing to check) for a wallet already marked damaged and for a ledger without a
/// seal, damaged for a signing schema that fails; otherwise under way, with the ledger's
/// state kept in `scan` and the connection told (VerifiedLedgerDay::setWholeCheckUnderWay).
OlderRowsScan::Verdict beginOlderRowsCheck(Database &database, OlderRowsScan &scan);
/// The next slice of that check, in the caller's read transaction: at most `rows` rows after
/// those checked before, and after the last row the seal over every id read, which grants
/// the whole ledger's trust (VerifiedLedgerDay::trustWholeLedger) as one scan of every row
/// does. When another connection committed since the start, or this connection changed the
/// ledger other than by its own appends, the earlier slices no longer hold and every row is
/// checked here in one go, as `olderRowsIntact` does. Damaged at the first row that fails
/// or a seal that does not vouch for the ids read.
OlderRowsScan::Verdict checkOlderRowsSlice(Database &database, OlderRowsScan &scan, qint64 rows);

/// Whether the wallet is undamaged, its signing schema intact, and every row and the seal
/// verify, whatever the checkpoint says; reads only.
bool everyRowIntact(Database &database);

/// After `olderRowsIntact` found damage, in the caller's write transaction: checks again
/// and, when the rows still fail, breaks the ledger's seal (LedgerSeal::markBroken), so
/// that every later check, ticket move and opening shows the damage until a repair.
void breakSealUnlessRowsIntact(Database &database);

/// The rules in force: "policy" (or the default rules, revision 0, generation 0) with the
/// stored catalogue and a pending local learning edit laid over them. Throws
/// WalletIntegrityFailure when the rules' seal does not vouch for them (RuleSeal).
AppliedRewards appliedRewards(Database &database);
/// The same without the seal's check: for bookkeeping entries that move nothing and for the
/// repairs, which must work on damaged rules too.
AppliedRewards appliedRewardsAsStored(Database &database);

/// Every gift order, oldest row first; one undecodable row fails the whole read.
QList<GiftOrder> giftOrders(Database &database);
/// Stores the order, replacing an earlier copy (which moves it to the end of giftOrders).
void saveGiftOrder(const GiftOrder &order, Database &database);

/// Whether learning awards of `familyDay` are frozen after a clock anomaly: rewardState
/// "clockFrozen" names that day, or the ledger holds its "clock:" event.
bool isRewardDayFrozen(const QString &familyDay, Database &database);

/// Settles one learning award and returns the tickets granted (0 or more). Refuses (returns
/// 0, writes nothing) on a damaged wallet, an id already in the ledger, a family-managed
/// profile without family rules and a kind that is not a learning kind. Otherwise writes one
/// event with what is left of the day's learning cap and category cap (0 on a frozen day).
/// `startDate`, when given, is when the activity began; a frozen start day also grants 0.
qint64 grantLearningReward(const QString &id, WalletEvent::Kind kind, qint64 requested, Date date,
                           const std::optional<Date> &startDate, Database &database);

/// The local intactness check of a wallet that no family manages: false when the wallet is
/// already marked damaged; otherwise checks the ledger as `verify` does and, when a row
/// fails, marks the wallet damaged and returns false. Throws PairingFailure "请选择本机档案。" for rules that
/// belong to a family.
bool checkLocalWallet(Database &database);

/// The parent's recovery of a wallet no family manages, at `now`: every row that is not intact
/// is copied to walletQuarantine, then repaired from its own signed data or its verified
/// recovery copy, or else replaced in place by a zero-ticket entry (cancelling a pending gift
/// order whose purchase it was). Clears the damaged mark and records one summary entry when
/// anything changed. Throws PairingFailure "家庭档案须按已确认的家庭账本核对。" for a family's
/// wallet, and WalletIntegrityFailure when the ledger still fails afterwards.
void recoverLocally(Database &database, Date now);

/// Brings the ledger into agreement with `report`, the wallet the family confirmed, at
/// `now`: local rows that are not intact or differ from the family's copy of the same id are
/// set aside in walletQuarantine and removed; the family's events missing here are appended;
/// a repair is recorded with one "wallet_check:" security event. Throws PairingFailure
/// "云端钱包中有重复流水。" (and changes nothing) when the report holds an id twice.
void checkAgainstCloud(Database &database, const RewardReport &report, Date now);

// The wallet report and the outbox (see RewardReportLedger.cpp).

/// The whole wallet as one report: every verified event, every gift order, the wish target,
/// the rules in force (revision, generation, time applied, catalogue, viewing pause when
/// the rules carry its revision), the pending learning edit, and the catalogue of "policy"
/// alone (the family's, without this computer's changes). Throws what its reads throw,
/// above all WalletIntegrityFailure.
RewardReport redemptionState(Database &database);
/// The ids of gift-order events that have not reached the family yet.
QSet<QString> pendingGiftOrderIDs(Database &database);
/// Takes every event of `report` out of the outbox; ids no longer there are passed over.
void removeFromOutbox(Database &database, const RewardReport &report);

// A parent's edits of the rules at this computer (see LocalRuleEdits.cpp).

/// Stores the parent's new learning settings, opened as `baseline`. Throws PairingFailure
/// "学习奖励规则已变化，请重新打开后修改。" when the learning settings in force no longer equal
/// `baseline`, and the rules' validation sentence when the new settings are out of bounds.
/// A family's wallet keeps its "policy" and holds the change as "learningEdit" (baseline:
/// the family's own settings); a local wallet has its "policy" changed.
void saveLearningEdit(const LearningRewardSettings &baseline, const LearningRewardSettings &settings,
                      Database &database);
/// Merges the parent's catalogue edit strictly into the catalogue in force and stores the
/// result as "catalog"; throws the merge's refusals (RewardCatalogEdit::apply).
void saveCatalogEdit(const RewardCatalogEdit &edit, Database &database);

// Free-video time (see FreeVideoUsageLedger.cpp).

/// The free-video time of `date`'s family day under `rules`: the day as an interval of the
/// family calendar, the day's verified milliseconds (its sealed total, never less than its
/// playbacks; a whole budget when the day counts as used up, see FreeVideoTally), and the
/// rules' daily free-video minutes. `recordDamaged`, when given, says whether the record
/// of free-video time failed its seal. Throws PairingFailure "无法确定家庭日期。" when the
/// family calendar has no such day, before reading anything.
FreeVideoUsage freeVideoUsage(Database &database, const RewardRules &rules, Date date, bool *recordDamaged = nullptr);
/// The repair after a damaged record of free-video time: `date`'s family day is recorded
/// as used up in a new, sealed record. Nothing changes while the record is intact.
void markFreeVideoDayUsedUp(Database &database, const RewardRules &rules, Date date);

// The family's rules and the parents' commands (see FamilyRules.cpp, ParentCommands.cpp).

/// Stores the family's `rules` of `generation` and `revision` unless those are the stored
/// ones already, reconciling the pending learning edit, the local catalogue (rebased
/// forgivingly) and a newer local pause of the same generation; then executes `commands`
/// in order at `appliedAt`. A command that is refused (any KivoraError: its precondition, a
/// refused append, the PIN record) is rolled back alone and skipped, so that one command
/// that cannot succeed holds back neither the rules nor the commands after it; it stays
/// unrecorded and runs again with the next application. Returns the refusals' sentences in
/// command order. Throws PairingFailure "这条家庭规则已经过期。" for older rules (nothing
/// written) and database errors, which leave the caller's transaction to be rolled back.
QStringList applyRules(Database &database, qint64 generation, qint64 revision, const RewardRules &rules,
                       Date appliedAt, const QList<RewardCommand> &commands);
/// Executes `command` once, recording it as "parent_cmd:" + its id dated `date`; a command
/// recorded before changes nothing. Throws PairingFailure when its precondition fails, and
/// what the ledger append or the parent PIN record throws.
void executeCommand(const RewardCommand &command, Date date, Database &database);

// Spending tickets (see TicketExchange.cpp). A purchase carries the generation and revision
// of the rules the child confirmed it under; a repeated request id changes nothing.

/// Buys `minutes` viewing minutes under request `requestID`. Throws PairingFailure
/// "家庭设置已变化，请重新确认。" (rules other than confirmed, or a family child without
/// rules), "兑换价格已更新，请再确认一次。" (`expectedPrice` no longer the price), the reason
/// viewing is blocked, or "余额或可兑时长不足。".
void redeemMinutes(Database &database, qint64 minutes, const QUuid &requestID, qint64 generation, qint64 revision,
                   const std::optional<qint64> &expectedPrice, bool hasLibraryVideos, Date date);
/// Orders `gift` exactly as the child saw it, as order `orderID`. Throws PairingFailure
/// "家庭设置已变化，请重新确认。", "礼品已改价或下架，请重新选择。", "这件礼品已经领完了。" or
/// "心愿券还不够。".
void orderGift(Database &database, const GiftItem &gift, const QUuid &orderID, qint64 generation, qint64 revision,
               Date date);
/// Executes `command` (a deliver or refund of `orderID`) when that order is still pending;
/// otherwise does nothing.
void settleGiftOrder(Database &database, const QUuid &orderID, const RewardCommand &command, Date date);
/// A parent's settlement at this computer as a new command: delivered in person without a
/// reason, refunded with `refundReason`.
RewardCommand settlementCommand(const QUuid &orderID, const std::optional<QString> &refundReason);

// Viewing records and a parent's viewing controls at this computer (see ViewingLedger.cpp).
// Events are dated `date`, with the family day and generation of the rules in force.

/// Keeps the largest time ever reported for one free-video playback of a family day and
/// raises the day's sealed total by what it adds (FreeVideoTally); below 1 ms nothing.
void recordFreeVideoTime(const QString &day, const QUuid &session, qint64 milliseconds, Database &database);
/// The rules in force, the verified events of `date`'s family day and the ledger's figures
/// (ledgerFigures); reads no older row unless the day's read must check every row. Throws
/// WalletIntegrityFailure as `events` does for a day, and when the rules' seal fails. What
/// is only shown reads its day as `eventsAsShown` does, a settle or a purchase as `events`
/// does.
enum class ViewingRead { shown, paysOrSpends };
ViewingState viewingState(Date date, Database &database, ViewingRead read = ViewingRead::shown);
/// The wallet as the screens show it at `date` (WalletView): viewingState, the latest
/// entries, a parent's latest reward and catalogue change, the orders, the wish and the
/// rules' ids. Reads no older row unless the day's read must check every row; throws what
/// viewingState throws, and WalletIntegrityFailure for a row read that is not intact.
WalletView walletView(Date date, Database &database);
/// Records paid viewing once per session and sequence number: a "watch:" event taking the
/// seconds watched, at most what is still watchable at `date`; nothing when none is. The
/// state it read (viewingState), with the new event in it.
ViewingState recordWatch(qint64 seconds, const QUuid &session, qint64 sequence, Date date, Database &database);
/// Records that a parent ended the current viewing; every call adds an event.
void endViewingLocally(Date date, Database &database);
/// The trimmed reason of a parent's reward or deduction; throws PairingFailure
/// "请填写有效的心愿券张数和奖惩原因。" for an empty reason or an amount of 0 or beyond 10000
/// either way.
QString checkedAdjustmentReason(qint64 amount, const QString &reason);
/// A parent's reward or deduction, once per adjustment id; refused as above.
void appendLocalAdjustment(qint64 amount, const QString &reason, const QUuid &adjustment, Date date,
                           Database &database);
/// Pauses or resumes viewing for the rest of `date`'s family day; writes nothing when the
/// day already stands so (or when there is no pause to resume).
void setLocalViewingPause(bool paused, Date date, Database &database);
/// Switches the continuous pause of the stored rules, raising their pause revision; ends a
/// day pause first. Writes nothing when the rules already stand so.
void setContinuousViewingPause(bool paused, Date date, Database &database);

} // namespace kivora::WalletLedger
