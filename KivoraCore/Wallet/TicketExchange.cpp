/*
 * Spends tickets on viewing minutes or gifts, and settles gift orders. Both purchases first
 * confirm that the caller's generation and revision are still in force, then read the verified
 * state, refuse by throwing, and write last, so a refused purchase has written nothing itself. A
 * request that is already recorded ends quietly, so a caller may repeat it with the same id.
 * Settlement goes through executeCommand, with a command such as settlementCommand builds.
 */
#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <algorithm>

// Spending tickets: viewing minutes and gifts, each checked against the rules, prices,
// stock and allowance in force inside the transaction that records it. The balance and the
// banked seconds come from the ledger's sealed running figures and the day's verified
// events (viewingState), which check every row unless this connection did so already.
namespace kivora::WalletLedger {

using namespace Rows;

namespace {

using Kind = WalletEvent::Kind;

constexpr qint64 secondsPerMinute = 60;

/// The rules in force, when the screen's rules are still the ones in force.
AppliedRewards confirmedRules(qint64 generation, qint64 revision, Database &database)
{
    const AppliedRewards inForce = appliedRewards(database);
    const bool familyWithoutRules = familyRequired(database, false) && generation < 1;
    // While familyRequired holds, a generation below 1 is refused even when both numbers match the
    // ones in force.
    if (familyWithoutRules || generation != inForce.generation || revision != inForce.revision)
        throw PairingFailure(QStringLiteral("家庭设置已变化，请重新确认。"));
    return inForce;
}

void refuse(const QString &sentence)
{
    throw PairingFailure(sentence);
}

} // namespace

void redeemMinutes(Database &database, qint64 minutes, const QUuid &requestID, qint64 generation, qint64 revision,
                   const std::optional<qint64> &expectedPrice, bool hasLibraryVideos, Date date)
{
    const RewardRules rules = confirmedRules(generation, revision, database).rules;
    const QString id = WalletEventID::redeem(requestID);
    // Asked before price and balance: a retry of a recorded redemption must end quietly even if
    // the remaining balance could not pay for it twice. The rules are confirmed earlier still, so
    // a retry under changed rules throws.
    if (ledgerHolds(id, database))
        return;
    const ViewingState state = viewingState(date, database, ViewingRead::paysOrSpends);
    const WalletTotals totals = state.totals();
    if (expectedPrice && *expectedPrice != rules.starPrice)
        refuse(QStringLiteral("兑换价格已更新，请再确认一次。"));
    if (const std::optional<QString> blocked =
            WalletEvent::viewingBlockReason(state.dayEvents, rules, hasLibraryVideos, date))
        refuse(*blocked);
    // A negative count must stop here, because the cost below would turn into a credit: -5 minutes
    // at a price of 3 would add 15 tickets.
    if (minutes <= 0 || totals.redeemableMinutes(rules, date) < minutes)
        refuse(QStringLiteral("余额或可兑时长不足。"));
    // At a price of 3, 10 minutes are recorded as -30 tickets and +600 seconds.
    append(eventUnderRules(id, Kind::redeem, -minutes * rules.starPrice, minutes * secondsPerMinute,
                           QStringLiteral("兑换 %1 分钟").arg(minutes), date, database),
           database);
}

void orderGift(Database &database, const GiftItem &gift, const QUuid &orderID, qint64 generation, qint64 revision,
               Date date)
{
    const RewardRules rules = confirmedRules(generation, revision, database).rules;
    const ViewingState state = viewingState(date, database, ViewingRead::paysOrSpends);
    const QList<GiftOrder> orders = giftOrders(database);
    if (std::any_of(orders.cbegin(), orders.cend(), [&orderID](const GiftOrder &order) { return order.id == orderID; }))
        return;
    // The gift comes from the caller, price included, so it must equal one in the rules before
    // that price is charged.
    if (!rules.gifts.contains(gift))
        refuse(QStringLiteral("礼品已改价或下架，请重新选择。"));
    if (gift.remainingStock(orders) == 0)
        refuse(QStringLiteral("这件礼品已经领完了。"));
    if (state.totals().balance < gift.price)
        refuse(QStringLiteral("心愿券还不够。"));
    // The order and its charge are tied by orderID: the event's id is derived from it. Both belong
    // in one transaction, or an order could stand unpaid.
    saveGiftOrder({orderID, gift, date, GiftOrder::Status::pending, QString()}, database);
    append(eventUnderRules(WalletEventID::giftOrder(orderID), Kind::order, -gift.price, 0,
                           QStringLiteral("兑换 ") + gift.name, date, database),
           database);
}

void settleGiftOrder(Database &database, const QUuid &orderID, const RewardCommand &command, Date date)
{
    const QList<GiftOrder> orders = giftOrders(database);
    const bool pending = std::any_of(orders.cbegin(), orders.cend(), [&orderID](const GiftOrder &order) {
        return order.id == orderID && order.status == GiftOrder::Status::pending;
    });
    // An order that is unknown or already settled is left alone without an error, so a second
    // delivery or refund of it does nothing.
    if (pending)
        executeCommand(command, date, database);
}

// The presence of a reason makes the choice: a refundReason, even an empty one, means a refund,
// and nullopt means delivery with a fixed reason. Each call makes a new command id, so repeating a
// command means keeping the one returned.
RewardCommand settlementCommand(const QUuid &orderID, const std::optional<QString> &refundReason)
{
    RewardCommand command;
    command.id = QUuid::createUuid();
    command.action = refundReason ? RewardCommand::Action::refund : RewardCommand::Action::deliver;
    command.amount = 0;
    command.reason = refundReason.value_or(QStringLiteral("已当面交付"));
    command.orderID = orderID;
    return command;
}

} // namespace kivora::WalletLedger
