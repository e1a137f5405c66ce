/*
 * Works out a day's wallet figures and the two limits that follow from them. Both constructors end
 * up in the same loop for the day's figures and differ only in where the whole-ledger figures come
 * from. The two queries read these totals and the rules, change nothing, and turn a negative
 * result into 0.
 */
#include "KivoraCore/Wallet/WalletTotals.h"

#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/SaturatingMath.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <algorithm>

namespace kivora {

namespace {

using Kind = WalletEvent::Kind;
namespace Saturating = SaturatingMath;

constexpr qint64 secondsPerMinute = 60;

/// Seconds of the viewing allowance of `date`'s family weekday not yet watched.
qint64 allowanceLeft(const WalletTotals &totals, const RewardRules &rules, Date date)
{
    // Negative when more was watched than the allowance; both callers clamp their result.
    return Saturating::subtract(rules.dailyViewingSeconds(date), totals.watched);
}

} // namespace

WalletTotals::WalletTotals(const QList<WalletEvent> &events, const QString &day)
    : WalletTotals(LedgerFigures(), events, day)
{
    // The delegated constructor has already filled the day's figures, with empty ledger figures.
    // This second pass counts the events of every day and replaces the three whole-ledger fields.
    LedgerFigures ledger;
    for (const WalletEvent &event : events)
        ledger.count(event);
    balance = ledger.balance;
    seconds = ledger.seconds;
    redeemedSeconds = ledger.redeemedSeconds;
}

WalletTotals::WalletTotals(const LedgerFigures &ledger, const QList<WalletEvent> &dayEvents, const QString &day)
    : balance(ledger.balance)
    , seconds(ledger.seconds)
    , redeemedSeconds(ledger.redeemedSeconds)
{
    for (const WalletEvent &event : dayEvents) {
        if (event.day != day)
            continue;
        // A learning event with zero or negative stars leaves the day's earnings as they are.
        if (WalletEvent::isLearningKind(event.kind) && event.stars > 0)
            todayEarned = Saturating::add(todayEarned, event.stars);
        // Watch events carry the watched seconds as negative seconds.
        if (event.kind == Kind::watch)
            watched = Saturating::subtract(watched, event.seconds);
    }
}

qint64 WalletTotals::watchableSeconds(const RewardRules &rules, Date date) const
{
    const qint64 watchable = std::min(allowanceLeft(*this, rules, date), seconds);
    return watchable < 1 ? 0 : watchable;
}

qint64 WalletTotals::redeemableMinutes(const RewardRules &rules, Date date) const
{
    // A price of 0 or less would break the division below, so it counts as 1.
    const qint64 price = rules.starPrice >= 2 ? rules.starPrice : 1;
    const qint64 byTickets = balance / price;
    // Banked seconds already claim part of the allowance. With 3600 allowed, 600 watched and 1200
    // banked, 1800 seconds remain, which is 30 minutes; a started minute is dropped.
    const qint64 byDay = Saturating::subtract(allowanceLeft(*this, rules, date), seconds) / secondsPerMinute;
    const qint64 byBank =
        Saturating::subtract(Saturating::multiply(rules.bankMinutes, secondsPerMinute), seconds) / secondsPerMinute;
    const qint64 minutes = std::min({byBank, byDay, byTickets});
    return minutes < 1 ? 0 : minutes;
}

} // namespace kivora
