/*
 * Builds wallet events from a running index and appends them to a store's ledger in one queued
 * write. The index fixes an event's kind and its distance from today, while ids are random, so a
 * repeated range adds new events.
 */
#include "bench/Wallet/LedgerHistory.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <QUuid>

namespace kivora::bench {

namespace {

constexpr int eventsPerHistoryDay = 300;
constexpr double secondsPerHistoryDay = 86400;

WalletEvent historyEvent(int index, Date today, const RewardRules &rules)
{
    // Index 299 falls 299 seconds after this time yesterday, and index 300 goes back to exactly
    // two days ago.
    const Date date = today.addingSeconds(-secondsPerHistoryDay * (1 + index / eventsPerHistoryDay)
                                          + index % eventsPerHistoryDay);
    const QString day = rules.familyDay(date);
    // Six events in a row cancel out in seconds, 60 - 30 - 30, with the purchase ahead of its two
    // watches; a range that cuts a group of six leaves a remainder.
    switch (index % 6) {
    case 0:
        return {WalletEventID::redeem(QUuid::createUuid()), WalletEvent::Kind::redeem, date, day, -1, 60,
                QStringLiteral("兑换 1 分钟"), 0, std::nullopt};
    case 1:
    case 2:
        return {WalletEventID::watch(QUuid::createUuid(), index), WalletEvent::Kind::watch, date, day, 0, -30,
                QStringLiteral("观看视频"), 0, std::nullopt};
    default:
        return {WalletEventID::typingRound(QUuid::createUuid()), WalletEvent::Kind::typing, date, day, 1, 0,
                QStringLiteral("指法训练"), 0, std::nullopt};
    }
}

} // namespace

void appendLedgerHistory(TrainingStore &store, int from, int count)
{
    store.olderRowsChecked().waitForFinished();
    const Date today = Date::now();
    store.queue().write([&](Database &database) {
        const RewardRules rules = WalletLedger::appliedRewards(database).rules;
        for (int index = from; index < from + count; ++index)
            WalletLedger::append(historyEvent(index, today, rules), database);
    });
}

} // namespace kivora::bench
