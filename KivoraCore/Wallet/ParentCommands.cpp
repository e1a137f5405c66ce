/*
 * Turns a parent's command into one ledger event. executeCommand passes over a command whose event
 * the ledger already holds, carryOut makes the change the action asks for and returns what to
 * record, and the event is appended last. A handler that throws leaves before the append, so the
 * command is not marked as done. A refused catalogue edit and an order settled earlier return a
 * record instead, which uses the command up.
 */
#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"

// The parents' commands to this computer's wallet, each executed once and recorded by one
// ledger event under "parent_cmd:" + the command's id.
namespace kivora::WalletLedger {

using namespace Rows;

namespace {

using Kind = WalletEvent::Kind;
using Action = RewardCommand::Action;

/// What an executed command leaves in the ledger.
struct CommandRecord {
    Kind kind = Kind::security;
    // The event's change in stars: the amount of an adjustment, the gift's price for a returned
    // order, otherwise 0.
    qint64 stars = 0;
    QString note;
};

CommandRecord editCatalog(const RewardCommand &command, Database &database)
{
    if (!command.catalogEdit)
        throw PairingFailure(QStringLiteral("礼品目录变更不完整。"));
    const RewardCatalogEdit &edit = *command.catalogEdit;
    // Only PairingFailure becomes a record here; any other exception passes through
    // executeCommand, and no event is written.
    try {
        saveCatalogEdit(edit, database);
    } catch (const PairingFailure &refusal) {
        // A refused edit is not retried: its event records why nothing changed.
        return {Kind::catalog, 0, refusal.message()};
    }
    // Compares the rewards in force, so a change from absent to the spelled-out default does not
    // count. When games and gifts change together, the note names the games only.
    const bool gamesChanged = edit.before.effectiveGameRewards() != edit.after.effectiveGameRewards();
    return {Kind::catalog, 0, gamesChanged ? QStringLiteral("家长已更新小游戏奖励") : QStringLiteral("家长已更新礼品与观看设置")};
}

// A command without an order id and one whose order is not stored end in the same exception, so
// neither is recorded.
GiftOrder storedOrder(const std::optional<QUuid> &orderID, Database &database)
{
    if (orderID) {
        for (const GiftOrder &order : giftOrders(database)) {
            if (order.id == *orderID)
                return order;
        }
    }
    throw PairingFailure(QStringLiteral("礼品订单尚未恢复，请先核对备份。"));
}

CommandRecord settleOrder(const RewardCommand &command, Database &database)
{
    GiftOrder order = storedOrder(command.orderID, database);
    const bool delivering = command.action == Action::deliver;
    // The first outcome stands. A refund that arrives for a delivered order records a delivery
    // with 0 stars, and a second refund of a returned order does not pay the price again.
    if (order.status != GiftOrder::Status::pending) {
        const QString outcome =
            order.status == GiftOrder::Status::delivered ? QStringLiteral("已交付") : QStringLiteral("已退回");
        return {Kind::delivery, 0, order.gift.name + QStringLiteral(" · 已处理，保留") + outcome};
    }
    // Checked before the order is changed or saved; a delivery may come without a reason.
    if (!delivering && command.reason.trimmed().isEmpty())
        throw PairingFailure(QStringLiteral("请填写退回原因。"));
    order.status = delivering ? GiftOrder::Status::delivered : GiftOrder::Status::returned;
    order.message = command.reason;
    saveGiftOrder(order, database);
    const QString outcome = delivering ? QStringLiteral("已交付") : QStringLiteral("已退回");
    return {delivering ? Kind::delivery : Kind::refund, delivering ? 0 : order.gift.price,
            order.gift.name + QStringLiteral(" · ") + outcome + u' ' + command.reason};
}

CommandRecord resetParentPIN(const RewardCommand &command)
{
    if (!command.newPIN)
        throw PairingFailure(QStringLiteral("指令缺少新的家长 PIN。"));
    LocalPIN::applyRemoteResetToStored(*command.newPIN, command.id);
    return {Kind::security, 0, QStringLiteral("家长已重置本机退出 PIN")};
}

CommandRecord carryOut(const RewardCommand &command, Database &database)
{
    switch (command.action) {
    case Action::editCatalog:
        return editCatalog(command, database);
    case Action::adjust:
        checkedAdjustmentReason(command.amount, command.reason);
        return {Kind::adjustment, command.amount, command.reason};
    case Action::deliver:
    case Action::refund:
        return settleOrder(command, database);
    case Action::endViewing:
        return {Kind::endViewing, 0, QStringLiteral("家长结束了观看")};
    case Action::resetMacPIN:
        return resetParentPIN(command);
    // The retired actions change nothing but still get an event with 0 stars, so they too count as
    // executed. With no default label, the compiler can warn when a new action lacks a case.
    case Action::retiredGradeReview:
    case Action::retiredRestore:
    case Action::retiredRejection:
        break;
    }
    return {Kind::historicalReview, 0, QStringLiteral("历史记录")};
}

} // namespace

void executeCommand(const RewardCommand &command, Date date, Database &database)
{
    // The event's id is derived from the command's id, which is how a command that arrives twice
    // is recognised.
    const QString id = WalletEventID::parentCommand(command.id);
    if (ledgerHolds(id, database))
        return;
    const CommandRecord record = carryOut(command, database);
    WalletEvent event = eventUnderRules(id, record.kind, record.stars, 0, record.note, date, database);
    event.commandID = command.id;
    append(event, database);
}

} // namespace kivora::WalletLedger
