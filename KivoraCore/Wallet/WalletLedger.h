#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/GiftOrder.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QList>
#include <QString>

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

/// Appends `event` unless its id is already in the ledger (then nothing changes and no error
/// is raised); a new id is also queued in rewardOutbox. Throws WalletIntegrityFailure for an
/// event that moves tickets or seconds while the wallet is marked damaged.
void append(const WalletEvent &event, Database &database);

/// The verified events of the whole ledger, or of one family day, in append order. Throws
/// WalletIntegrityFailure when the wallet is marked damaged or any row read fails its
/// signature, does not decode, or disagrees with its id or day column.
QList<WalletEvent> events(Database &database, const std::optional<QString> &day = std::nullopt);

/// The rules in force: "policy" (or the default rules, revision 0, generation 0) with the
/// stored catalogue and a pending local learning edit laid over them.
AppliedRewards appliedRewards(Database &database);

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
/// already marked damaged; otherwise reads the whole ledger and, when a row fails, marks the
/// wallet damaged and returns false. Throws PairingFailure "请选择本机档案。" for rules that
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

// Free-video time (see FreeVideoUsageLedger.cpp).

/// The free-video time of `date`'s family day under `rules`: the day as an interval of the
/// family calendar, the milliseconds of every playback recorded for that day, and the
/// rules' daily free-video minutes. Throws PairingFailure "无法确定家庭日期。" when the family
/// calendar has no such day, before reading anything.
FreeVideoUsage freeVideoUsage(Database &database, const RewardRules &rules, Date date);

} // namespace kivora::WalletLedger
