/*
 * Answers viewing questions from a list of ledger events and the rules, and chooses the text of a
 * ledger line. Nothing is stored: the pause state is worked out anew on each call,
 * viewingBlockReason through localPauseActive and that through lastLocalPauseChange.
 */
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletTotals.h"


namespace kivora {

namespace {

using Kind = WalletEvent::Kind;

/// The order note of earlier versions, "申请 " and the gift's name.
constexpr QStringView olderOrderPrefix = u"申请 ";

bool isHistorical(Kind kind)
{
    return kind == Kind::historicalBonus || kind == Kind::historicalPaper || kind == Kind::historicalCorrection
        || kind == Kind::historicalReview;
}

} // namespace

QString WalletEvent::displayNote() const
{
    // Must come before the general historical case, which would otherwise call an entry without
    // tickets a reward.
    if (kind == Kind::historicalReview && stars == 0)
        return QStringLiteral("历史记录");
    if (kind == Kind::order && note.startsWith(olderOrderPrefix))
        return QStringLiteral("兑换 ") + note.mid(olderOrderPrefix.size());
    if (isHistorical(kind))
        return QStringLiteral("历史奖励");
    if (kind == Kind::security && id.startsWith(WalletEventID::clockPrefix))
        return QStringLiteral("设备时间异常，今天暂停发放学习心愿券");
    return note;
}

// The result points into `events`, so it is valid only while that list lives unchanged; it is null
// when the day has no pause or resumption.
const WalletEvent *WalletEvent::lastLocalPauseChange(const QList<WalletEvent> &events, const QString &day)
{
    const WalletEvent *last = nullptr;
    for (const WalletEvent &event : events) {
        if (event.day != day || (event.kind != Kind::localPause && event.kind != Kind::localResume))
            continue;
        // Of two at the same moment, the one booked later.
        if (!last || !(event.date < last->date))
            last = &event;
    }
    return last;
}

bool WalletEvent::localPauseActive(const QList<WalletEvent> &events, const RewardRules &rules, Date date)
{
    // Only this family day's events count, so a local pause ends with its day even without a
    // resumption.
    const WalletEvent *last = lastLocalPauseChange(events, rules.familyDay(date));
    return last && last->kind == Kind::localPause;
}

std::optional<QString> WalletEvent::viewingBlockReason(const QList<WalletEvent> &events, const RewardRules &rules,
                                                       bool hasLibraryVideos, Date date)
{
    if (rules.paused || localPauseActive(events, rules, date))
        return QStringLiteral("家长暂停了观看");
    if (rules.allowedSites().isEmpty() && !hasLibraryVideos)
        return QStringLiteral("家长还没有添加视频网站");
    if (!rules.isViewingTime(date))
        return QStringLiteral("现在是休息时间");
    // Reaching the limit blocks already: with 1800 seconds allowed, 1799 watched pass and 1800 do
    // not. A limit of 0 blocks before anything is watched.
    if (WalletTotals(events, rules.familyDay(date)).watched >= rules.dailyViewingSeconds(date))
        return QStringLiteral("今天的观看额度已用完");
    return std::nullopt;
}

} // namespace kivora
