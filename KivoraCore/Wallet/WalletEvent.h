#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

struct RewardRules;

/// One entry of the append-only wallet ledger; `id` is its idempotency key (see WalletEventID).
struct WalletEvent {
    /// What happened. The historical cases keep the raw values of earlier versions
    /// ("camp", "exam", "correction", "review"), which differ from their names here.
    enum class Kind {
        typing,
        reading,
        lesson,
        vocabulary,
        adjustment,
        redeem,
        watch,
        order,
        refund,
        gameWin,
        catalog,
        delivery,
        endViewing,
        localPause,
        localResume,
        security,
        historicalBonus,
        historicalPaper,
        historicalCorrection,
        historicalReview,
    };

    QString id;
    Kind kind = Kind::typing;
    Date date;
    /// The family day of `date` under the rules in force, "yyyy-mm-dd".
    QString day;
    /// Change of the ticket balance.
    qint64 stars = 0;
    /// Change of the banked viewing seconds.
    qint64 seconds = 0;
    QString note;
    /// Family generation of the rules in force when written (0 without a family).
    qint64 generation = 0;
    /// The parent command whose execution wrote this event.
    std::optional<QUuid> commandID;

    static WalletEvent fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    /// The kinds whose tickets count as earned by learning.
    static constexpr bool isLearningKind(Kind kind)
    {
        return kind == Kind::typing || kind == Kind::reading || kind == Kind::lesson || kind == Kind::vocabulary
            || kind == Kind::historicalPaper || kind == Kind::historicalCorrection;
    }

    bool operator==(const WalletEvent &) const = default;

    // Viewing rules and ledger lines, computed from the ledger (see WalletEventViewing.cpp).

    /// The text of the event's ledger line: fixed texts for the historical kinds, for
    /// orders of earlier versions ("申请 …" shows as "兑换 …") and for clock freezes;
    /// otherwise the note.
    QString displayNote() const;
    /// The latest local pause or resumption of the family day `day`: latest by the signed
    /// date (of two at the same moment, the later in `events`), not by where the rows stand
    /// in the table, which anyone with the sqlite3 tool can change.
    static const WalletEvent *lastLocalPauseChange(const QList<WalletEvent> &events, const QString &day);
    /// Whether a parent on this computer has paused viewing for `date`'s family day: the
    /// latest local pause or resumption of that day decides.
    static bool localPauseActive(const QList<WalletEvent> &events, const RewardRules &rules, Date date);
    /// Why the child may not watch at `date`, or nothing: "家长暂停了观看", "家长还没有添加视频网站"
    /// (no allowed site and, per `hasLibraryVideos`, no library video), "现在是休息时间" or
    /// "今天的观看额度已用完", the first that applies. Banked seconds are not looked at.
    static std::optional<QString> viewingBlockReason(const QList<WalletEvent> &events, const RewardRules &rules,
                                                     bool hasLibraryVideos, Date date);
};

constexpr auto jsonRawValues(WalletEvent::Kind)
{
    using K = WalletEvent::Kind;
    return Json::rawValues<K>({
        {K::typing, "typing"},
        {K::reading, "reading"},
        {K::lesson, "lesson"},
        {K::vocabulary, "vocabulary"},
        {K::adjustment, "adjustment"},
        {K::redeem, "redeem"},
        {K::watch, "watch"},
        {K::order, "order"},
        {K::refund, "refund"},
        {K::gameWin, "gameWin"},
        {K::catalog, "catalog"},
        {K::delivery, "delivery"},
        {K::endViewing, "endViewing"},
        {K::localPause, "localPause"},
        {K::localResume, "localResume"},
        {K::security, "security"},
        {K::historicalBonus, "camp"},
        {K::historicalPaper, "exam"},
        {K::historicalCorrection, "correction"},
        {K::historicalReview, "review"},
    });
}

} // namespace kivora
