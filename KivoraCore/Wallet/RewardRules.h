#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/LearningRewardSettings.h"
#include "KivoraCore/Wallet/LearningRewards.h"
#include "KivoraCore/Wallet/RewardCatalog.h"
#include "KivoraCore/Wallet/VideoEntry.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace kivora {

/// The family's rules for the wish-ticket wallet. A default-made value holds the default
/// rules, in this computer's current time zone; decoding takes nothing from these defaults.
///
/// Two fields are stored under keys other than their names: `vocabularyCap` as "lessonCap"
/// and `legacyEntries` as "entries".
struct RewardRules {
    /// The family's time-zone identifier, for the family calendar and the family day.
    QString zone = currentTimeZoneID();
    /// Most viewing minutes a day, Monday to Friday of the family calendar.
    qint64 weekdayMinutes = 30;
    /// The same for Saturday and Sunday.
    qint64 weekendMinutes = 60;
    /// Absent stands for 60 minutes (see freeVideoLimit()).
    std::optional<qint64> freeVideoLimitMinutes;
    /// Start of the viewing hours, minute of the day.
    qint64 opens = 420;
    /// End of the viewing hours, minute of the day, itself outside the hours.
    qint64 closes = 1260;
    bool paused = false;
    /// Revision of the last change of `paused`.
    std::optional<qint64> pauseRevision;
    /// Tickets per viewing minute.
    qint64 starPrice = 1;
    /// Most viewing minutes that may be banked.
    qint64 bankMinutes = 120;
    /// Daily cap of all learning tickets.
    qint64 learningCap = 60;
    /// Daily cap of typing and reading tickets together.
    qint64 typingCap = 25;
    /// Daily cap of vocabulary tickets, and separately of lesson tickets.
    qint64 vocabularyCap = 20;
    QList<GiftItem> gifts;
    /// Allowed sites as earlier versions kept them (see allowedSites()).
    std::optional<QList<VideoEntry>> legacyEntries;
    /// The allowed video web sites (see allowedSites()).
    std::optional<QList<VideoEntry>> videoSites = QList<VideoEntry>{VideoEntry::defaultSite()};
    /// Absent stands for the default game rewards (see effectiveGameRewards()).
    std::optional<GameRewards> gameRewards;
    /// Absent stands for the default learning values (see effectiveLearningValues()).
    std::optional<LearningRewards> learningValues;

    /// Throws PairingFailure "请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。" unless the
    /// rules may be applied: a known time zone, minutes, hours, prices, caps, prizes and
    /// learning values within their limits, unique gift and site ids, and well-formed
    /// gifts and sites.
    void validate() const;

    /// The time zone of the family calendar (the Gregorian calendar of QDateTime): the
    /// zone named by `zone`, or UTC when it names no zone this system knows.
    QTimeZone familyCalendar() const;
    /// The family day of `date`, "yyyy-mm-dd" in the family calendar.
    QString familyDay(Date date) const;
    /// The whole seconds of one family day, first and last (Unix time): a date whose whole
    /// second lies between them has that family day. Empty, holding no date, when the
    /// calendar cannot give the day's bounds.
    struct FamilyDaySeconds {
        qint64 first = 0;
        qint64 last = -1;
        bool holds(Date date) const;
    };
    /// The whole seconds of the family day of `date`.
    FamilyDaySeconds familyDaySeconds(Date date) const;
    /// Whether `date` lies within the viewing hours of the family calendar.
    bool isViewingTime(Date date) const;
    /// The viewing allowance of `date`'s family weekday, in seconds.
    qint64 dailyViewingSeconds(Date date) const;

    /// Daily free-video minutes; setting 60 stores absent.
    qint64 freeVideoLimit() const;
    void setFreeVideoLimit(qint64 minutes);
    /// The game prizes in force; setting the default stores absent.
    GameRewards effectiveGameRewards() const;
    void setEffectiveGameRewards(const GameRewards &rewards);
    /// The learning values in force.
    LearningRewards effectiveLearningValues() const;
    /// The learning part of the rules: zone, the three caps and the learning values in force.
    LearningRewardSettings learningSettings() const;

    /// The sites in force: `videoSites` when present (even empty), else the legacy list
    /// with the default site in front unless the list already holds the default site's root.
    QList<VideoEntry> allowedSites() const;
    /// Stores the list as `videoSites` and drops the legacy list.
    void setAllowedSites(const QList<VideoEntry> &sites);

    /// The catalogue part of the rules, optional settings in their normal form.
    RewardCatalog catalog() const;
    /// Lays a catalogue over the rules; the fields outside the catalogue stay.
    void apply(const RewardCatalog &catalog);

    static QString currentTimeZoneID();

    static RewardRules fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const RewardRules &) const = default;
};

} // namespace kivora
