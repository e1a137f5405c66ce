#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/RuleSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"
#include "KivoraCore/Wallet/WalletSchema.h"

#include <QHash>
#include <QSet>

// The ledger's two repairs: the local recovery of a wallet no family manages, and the check of
// a family-managed wallet against the copy the family confirmed. Nothing leaves the ledger
// without a copy in walletQuarantine first.
namespace kivora::WalletLedger {

using namespace Rows;

namespace {

const QString familyWalletRefusal = QStringLiteral("家庭档案须按已确认的家庭账本核对。");
const QString neutralNote = QStringLiteral("原心愿券流水无法核实，已隔离");
const QString cancelledOrderMessage = QStringLiteral("原兑换流水已隔离，订单已取消，未额外退券。");

/// Every row in append order with its recovery copy and whether each one verifies: the copy
/// in walletRecoveryCopy, or else the one a learning award keeps in its own row.
const QString rowsWithRecoveryCopy = QStringLiteral(
    "SELECT *, backupSignature = walletSignature(backup) AND length(backupSignature)>0 AS backupVerified FROM (\n"
    "    SELECT e.*, e.rowid AS ledgerRow, e.signature IS walletSignature(e.data) AS verified,\n"
    "           CASE WHEN c.id IS NULL THEN e.copyData ELSE c.data END AS backup,\n"
    "           CASE WHEN c.id IS NULL THEN e.copySignature ELSE c.signature END AS backupSignature\n"
    "    FROM rewardEvent e LEFT JOIN walletRecoveryCopy c ON c.id=e.id)\n"
    "ORDER BY ledgerRow");

struct SignedData {
    SqlValue data;
    SqlValue signature;
};

bool isTrue(const Row &row, const Column &column)
{
    return row.get<std::optional<bool>>(column).value_or(false);
}

/// The row's own event, read only when the row's signature verifies.
std::optional<WalletEvent> verifiedEvent(const Row &row)
{
    if (!isTrue(row, "verified"))
        return std::nullopt;
    const std::optional<QByteArray> data = storedBytes(row.value("data"));
    return data ? decodedEvent(*data) : std::nullopt;
}

/// A signed row stored under the wrong id moves to the id its data names, outbox entry too.
bool moveToOwnID(const Row &row, const WalletEvent &event, Database &database)
{
    const QString oldID = row.text("id");
    if (event.id == oldID || ledgerHolds(event.id, database))
        return false;
    database.execute(QStringLiteral("UPDATE rewardEvent SET id=?,day=? WHERE id=?"), {event.id, event.day, oldID});
    database.execute(QStringLiteral("UPDATE OR IGNORE rewardOutbox SET id=? WHERE id=?"), {event.id, oldID});
    database.execute(QStringLiteral("DELETE FROM rewardOutbox WHERE id=?"), {oldID});
    return true;
}

/// Puts back signed data that vouches for the row: its own (only the day column was wrong)
/// or its verified recovery copy.
bool restoreSignedData(const Row &row, const std::optional<WalletEvent> &ownEvent, Database &database)
{
    const QString id = row.text("id");
    std::optional<SignedData> source;
    if (ownEvent && ownEvent->id == id)
        source = SignedData{row.value("data"), row.value("signature")};
    else if (isTrue(row, "backupVerified"))
        source = SignedData{row.value("backup"), row.value("backupSignature")};
    if (!source || source->data.isNull() || source->signature.isNull())
        return false;
    const std::optional<QByteArray> data = storedBytes(source->data);
    const std::optional<WalletEvent> event = data ? decodedEvent(*data) : std::nullopt;
    if (!event || event->id != id)
        return false;
    database.execute(QStringLiteral("UPDATE rewardEvent SET day=?,data=?,signature=? WHERE id=?"),
                     {event->day, source->data, source->signature, id});
    return true;
}

/// A pending order whose purchase entry could not be vouched for is cancelled without refund.
void cancelOrderOf(const QString &rowID, Database &database)
{
    if (!rowID.startsWith(WalletEventID::giftOrderPrefix))
        return;
    const QString orderText = rowID.mid(WalletEventID::giftOrderPrefix.size());
    const QUuid orderID = QUuid::fromString(orderText);
    if (orderID.isNull() || orderText.size() != 36)
        return;
    const QList<GiftOrder> orders = giftOrders(database);
    const auto order = std::find_if(orders.cbegin(), orders.cend(),
                                    [&orderID](const GiftOrder &candidate) { return candidate.id == orderID; });
    if (order == orders.cend() || order->status != GiftOrder::Status::pending)
        return;
    GiftOrder cancelled = *order;
    cancelled.status = GiftOrder::Status::returned;
    cancelled.message = cancelledOrderMessage;
    saveGiftOrder(cancelled, database);
}

/// Replaces the row in place by a newly signed entry that moves no tickets.
void neutralise(const Row &row, Date now, const RewardRules &rules, Database &database)
{
    const QString id = row.text("id");
    const WalletEvent neutral{id, WalletEvent::Kind::security, now, rules.familyDay(now), 0, 0, neutralNote, 0,
                              std::nullopt};
    const QByteArray data = encoded(neutral);
    database.execute(QStringLiteral("UPDATE rewardEvent SET day=?,data=?,signature=walletSignature(?) WHERE id=?"),
                     {neutral.day, data, data, id});
    cancelOrderOf(id, database);
}

void rejectRepeatedIDs(const QList<WalletEvent> &events)
{
    QSet<QString> seen;
    for (const WalletEvent &event : events) {
        if (seen.contains(event.id))
            throw PairingFailure(QStringLiteral("云端钱包中有重复流水。"));
        seen.insert(event.id);
    }
}

} // namespace

void recoverLocally(Database &database, Date now)
{
    if (storedGeneration(database) != 0 || familyRequired(database, true))
        throw PairingFailure(familyWalletRefusal);
    // Rules edited outside the wallet cannot be told from the parent's: they are set aside
    // and this computer's default rules take their place.
    qint64 quarantined = RuleSeal::restoreDefaults(database, now);
    const AppliedRewards applied = appliedRewards(database);
    // A ledger whose signing was switched off or whose rows went missing is damaged as well;
    // the rows below are then checked with the signing restored.
    const bool schemaRestored = WalletSchema::restore(database);
    const bool sealIntact = LedgerSeal::isIntact(database);

    qint64 repaired = 0;
    for (const Row &row : database.fetchAll(rowsWithRecoveryCopy)) {
        if (intactEvent(row))
            continue;
        quarantine(row, now, database);
        const std::optional<WalletEvent> ownEvent = verifiedEvent(row);
        if ((ownEvent && moveToOwnID(row, *ownEvent, database)) || restoreSignedData(row, ownEvent, database)) {
            ++repaired;
            continue;
        }
        neutralise(row, now, applied.rules, database);
        ++quarantined;
    }
    database.execute(QStringLiteral("DELETE FROM rewardState WHERE key='localWalletDamaged'"));
    LedgerSeal::reseal(database);
    if (repaired + quarantined == 0 && sealIntact && !schemaRestored)
        return;
    const QString note = QStringLiteral("家长在本机恢复账本，修复 %1 条，隔离 %2 条。").arg(repaired).arg(quarantined);
    append(securityEvent(WalletEventID::localWalletRecovery(QUuid::createUuid()), note, now, database), database);
    events(database);
}

void checkAgainstCloud(Database &database, const RewardReport &report, Date now)
{
    rejectRepeatedIDs(report.events);
    QHash<QString, WalletEvent> confirmed;
    for (const WalletEvent &event : report.events)
        confirmed.insert(event.id, event);

    // What the family confirmed is the reference from here on: signing restored and the rows
    // sealed as found, before they are brought into agreement with the report.
    bool changed = RuleSeal::restoreDefaults(database, now) > 0;
    changed = WalletSchema::restore(database) || changed;
    if (!LedgerSeal::isIntact(database)) {
        LedgerSeal::reseal(database);
        changed = true;
    }
    QSet<QString> retained;
    const auto rows =
        database.fetchAll(QStringLiteral("SELECT *,signature IS walletSignature(data) AS verified FROM rewardEvent"));
    for (const Row &row : rows) {
        const std::optional<WalletEvent> local = intactEvent(row);
        if (local && (!confirmed.contains(local->id) || confirmed.value(local->id) == *local)) {
            retained.insert(local->id);
            continue;
        }
        quarantine(row, now, database);
        removeFromLedger(row.value("id"), database);
        changed = true;
    }
    for (const WalletEvent &event : report.events) {
        if (retained.contains(event.id))
            continue;
        append(event, database);
        changed = true;
    }
    if (changed) {
        append(securityEvent(WalletEventID::walletCheck(QUuid::createUuid()),
                             QStringLiteral("账本完整性异常，已按云端确认记录核对"), now, database),
               database);
    }
}

} // namespace kivora::WalletLedger
