/*
 * Checks the family's wallet rules, answers calendar questions about them and converts them to and
 * from a catalogue and JSON. Decoding and apply() check nothing, so validate() has to run before
 * new rules are put in force. The day and viewing-hour methods share one path: a date is cut to
 * its whole second, then converted in the zone that familyCalendar() caches per thread. Settings
 * that may be absent are read through accessors that fill in the default, and catalog() and
 * apply() use these too.
 */
#include "KivoraCore/Wallet/RewardRules.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/RewardDefaults.h"
#include "KivoraPlatform/SystemInfo/TimeZoneNames.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

// Minute-of-day fields run from 0 to 1439, while allowances in minutes may reach the full 1440.
constexpr qint64 minutesPerDay = 1440;
constexpr qint64 maximumGameDailyLimit = 1000;
constexpr qint64 maximumGamePrize = 100;
constexpr qint64 maximumStarPrice = 1000;
constexpr qint64 maximumBankMinutes = 120;
constexpr qint64 maximumCap = 1000;
constexpr qsizetype maximumGiftPictureBytes = 32768;
constexpr qint64 maximumGiftPrice = 100000;
constexpr qint64 maximumGiftStock = 10000;

bool inRange(qint64 value, qint64 minimum, qint64 maximum)
{
    // Both bounds belong to the range.
    return value >= minimum && value <= maximum;
}

bool isZoneIDCharacter(QChar c)
{
    // A slash is missing because ids are split on it first. Plus, minus and colon pass, so
    // "UTC+08:00" gets through here and is left to the lookup of known names.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
        || c == u'+' || c == u'-' || c == u'.' || c == u':';
}

/// The system looks zone ids up as files below its zone folder, so an id from outside
/// must be a plain zone name before it reaches QTimeZone: no "." or ".." pieces, no
/// leading or doubled slashes, no other characters than those of real zone names.
bool isPlainZoneID(const QString &id)
{
    if (id.isEmpty())
        return false;
    // split() keeps empty pieces, which is how stray slashes are caught: "Asia/" gives "Asia" and
    // "", and the empty piece fails.
    const QStringList pieces = id.split(u'/');
    return std::all_of(pieces.begin(), pieces.end(), [](const QString &piece) {
        return !piece.isEmpty() && piece != u"." && piece != u".."
            && std::all_of(piece.begin(), piece.end(), isZoneIDCharacter);
    });
}

/// Only names of the system's time-zone database: QTimeZone also takes offsets
/// ("UTC+08:00") and POSIX rules ("CST-8"), which are no family time zone.
std::optional<QTimeZone> knownTimeZone(const QString &id)
{
    // The order matters: an id that is not plain stops here and reaches neither the name lookup
    // nor QTimeZone.
    if (!isPlainZoneID(id) || !TimeZoneNames::isKnown(id))
        return std::nullopt;
    QTimeZone zone(id.toUtf8());
    return zone.isValid() ? std::optional<QTimeZone>(zone) : std::nullopt;
}

/// The whole second (Unix time) below `date`, so that a date an instant before midnight
/// still belongs to its own day.
qint64 wholeSecond(Date date)
{
    // Beyond any real date, but keeps the conversion to an integer defined.
    constexpr double limit = 1e14;
    // floor() and not a plain cast, which would round towards zero: -0.5 has to become -1, the
    // second before the epoch, and not 0.
    const double seconds = std::clamp(std::floor(date.unixSeconds()), -limit, limit);
    // clamp() lets NaN through, and casting NaN to an integer is undefined, so it becomes 0.
    return std::isnan(seconds) ? 0 : qint64(seconds);
}

/// `date` in the family calendar, to the whole second below it.
QDateTime familyDateTime(Date date, const QTimeZone &calendar)
{
    return QDateTime::fromSecsSinceEpoch(wholeSecond(date), calendar);
}

bool hasValidGameRewards(const RewardRules &rules)
{
    // Reads the rewards in force, so absent ones are checked as the defaults. The prizes of a
    // disabled game must be within the limits too.
    const GameRewards rewards = rules.effectiveGameRewards();
    return inRange(rewards.dailyLimit, 0, maximumGameDailyLimit)
        && std::all_of(rewards.games.begin(), rewards.games.end(), [](const GamePrize &prize) {
               return inRange(prize.medium, 0, maximumGamePrize) && inRange(prize.high, 0, maximumGamePrize);
           });
}

bool hasValidMinutesAndLimits(const RewardRules &rules)
{
    // `opens` and `closes` stop at 1439, so closing at midnight is written as 0. Caps and
    // allowances may be 0, but the price and the bank need at least 1.
    return inRange(rules.weekdayMinutes, 0, minutesPerDay) && inRange(rules.weekendMinutes, 0, minutesPerDay)
        && inRange(rules.freeVideoLimit(), 0, minutesPerDay) && inRange(rules.opens, 0, minutesPerDay - 1)
        && inRange(rules.closes, 0, minutesPerDay - 1) && inRange(rules.bankMinutes, 1, maximumBankMinutes)
        && inRange(rules.starPrice, 1, maximumStarPrice) && inRange(rules.learningCap, 0, maximumCap)
        && inRange(rules.typingCap, 0, maximumCap) && inRange(rules.vocabularyCap, 0, maximumCap);
}

template <class T>
bool hasUniqueIDs(const QList<T> &items)
{
    // Catalogue edits find items by id and stop at the first match, so a second item with the same
    // id could not be reached.
    QSet<QUuid> seen;
    for (const T &item : items) {
        if (seen.contains(item.id))
            return false;
        seen.insert(item.id);
    }
    return true;
}

bool isValidGift(const GiftItem &gift)
{
    // A gift needs no picture, and a stock of 0 is valid; a name of spaces alone is not.
    return (!gift.thumbnail || gift.thumbnail->size() <= maximumGiftPictureBytes) && !gift.name.trimmed().isEmpty()
        && inRange(gift.price, 1, maximumGiftPrice) && inRange(gift.stock, 0, maximumGiftStock);
}

bool passesValidation(const RewardRules &rules)
{
    // Held in one list because allowedSites() returns a new one at each call, and begin() and
    // end() must belong to the same list. A legacy list is checked in the form in which it is in
    // force.
    const QList<VideoEntry> sites = rules.allowedSites();
    return hasValidGameRewards(rules) && rules.effectiveLearningValues().isValid() && knownTimeZone(rules.zone)
        && hasValidMinutesAndLimits(rules) && hasUniqueIDs(rules.gifts) && hasUniqueIDs(sites)
        && std::all_of(rules.gifts.begin(), rules.gifts.end(), isValidGift)
        && std::all_of(sites.begin(), sites.end(), [](const VideoEntry &site) { return site.isValid(); });
}

} // namespace

void RewardRules::validate() const
{
    if (!passesValidation(*this))
        throw PairingFailure(QStringLiteral("请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。"));
}

QTimeZone RewardRules::familyCalendar() const
{
    // Every award and wallet reading asks for the same zone; making it from its name reads
    // the system's zone data. Each thread keeps its own copy of the last one.
    thread_local std::optional<std::pair<QString, QTimeZone>> last;
    // The cache is keyed by the zone name, so a changed `zone` needs no reset. An unknown name is
    // cached as UTC as well and not looked up again until another name is asked for.
    if (!last || last->first != zone)
        last = std::pair(zone, knownTimeZone(zone).value_or(QTimeZone(0)));
    return last->second;
}

QString RewardRules::familyDay(Date date) const
{
    const QDate day = familyDateTime(date, familyCalendar()).date();
    // Zero padding gives days like 2024-03-05, so that sorting them as text also sorts them by
    // date.
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

bool RewardRules::FamilyDaySeconds::holds(Date date) const
{
    // Rounds down as familyDay() does, so 23:59:59.9 counts as the last second of its day and the
    // two agree.
    const qint64 second = wholeSecond(date);
    return first <= second && second <= last;
}

RewardRules::FamilyDaySeconds RewardRules::familyDaySeconds(Date date) const
{
    const QTimeZone calendar = familyCalendar();
    const QDate day = familyDateTime(date, calendar).date();
    // startOfDay and endOfDay step over a midnight that a change of the clocks skips.
    const QDateTime start = day.startOfDay(calendar);
    const QDateTime end = day.endOfDay(calendar);
    // The default value has first 0 and last -1, so holds() is false for every date.
    if (!start.isValid() || !end.isValid())
        return {};
    // An ordinary day spans 86399 from first to last; a day on which the clocks move by an hour
    // spans 82799 or 89999.
    const FamilyDaySeconds seconds{start.toSecsSinceEpoch(), end.toSecsSinceEpoch()};
    // Only bounds that the day's own conversion confirms are used.
    const auto dayOf = [&calendar](qint64 second) { return QDateTime::fromSecsSinceEpoch(second, calendar).date(); };
    // The seconds at both ends must fall on the day and their outer neighbours must not. Otherwise
    // the range would be too wide or too narrow, and holds() could disagree with familyDay().
    if (dayOf(seconds.first) != day || dayOf(seconds.last) != day || dayOf(seconds.first - 1) == day
        || dayOf(seconds.last + 1) == day)
        return {};
    return seconds;
}

bool RewardRules::isViewingTime(Date date) const
{
    const QTime time = familyDateTime(date, familyCalendar()).time();
    // Seconds are dropped: with `closes` at 1260, 20:59:59 is minute 1259 and inside, 21:00:00 is
    // 1260 and outside. `paused` plays no part here.
    const qint64 minute = qint64(time.hour()) * 60 + time.minute();
    // Equal bounds mean open all day, not closed.
    if (opens == closes)
        return true;
    if (opens < closes)
        return opens <= minute && minute < closes;
    // The hours run past midnight: with opens 1200 and closes 60, minutes 1230 and 30 are inside
    // and 600 is outside.
    return minute >= opens || minute < closes;
}

qint64 RewardRules::dailyViewingSeconds(Date date) const
{
    const int weekday = familyDateTime(date, familyCalendar()).date().dayOfWeek();
    const bool weekend = weekday == Qt::Saturday || weekday == Qt::Sunday;
    // The fields hold minutes, so 30 gives 1800 seconds.
    return (weekend ? weekendMinutes : weekdayMinutes) * 60;
}

qint64 RewardRules::freeVideoLimit() const
{
    return RewardDefaults::freeVideoLimit(freeVideoLimitMinutes);
}

void RewardRules::setFreeVideoLimit(qint64 minutes)
{
    freeVideoLimitMinutes = RewardDefaults::storedFreeVideoLimit(minutes);
}

GameRewards RewardRules::effectiveGameRewards() const
{
    return RewardDefaults::gameRewards(gameRewards);
}

void RewardRules::setEffectiveGameRewards(const GameRewards &rewards)
{
    gameRewards = RewardDefaults::storedGameRewards(rewards);
}

LearningRewards RewardRules::effectiveLearningValues() const
{
    return learningValues.value_or(LearningRewards());
}

LearningRewardSettings RewardRules::learningSettings() const
{
    return {zone, learningCap, typingCap, vocabularyCap, effectiveLearningValues()};
}

QList<VideoEntry> RewardRules::allowedSites() const
{
    // An empty list returns here too, so the default site does not come back once the last site is
    // removed.
    if (videoSites)
        return *videoSites;
    const QList<VideoEntry> legacy = legacyEntries.value_or(QList<VideoEntry>());
    if (std::any_of(legacy.begin(), legacy.end(), [](const VideoEntry &entry) { return entry.isDefaultSiteRoot(); }))
        return legacy;
    // With no legacy list either, this leaves the default site alone.
    return QList<VideoEntry>{VideoEntry::defaultSite()} + legacy;
}

void RewardRules::setAllowedSites(const QList<VideoEntry> &sites)
{
    videoSites = sites;
    // allowedSites() would now ignore the legacy list, but it would still count in operator== and
    // be written by toJson().
    legacyEntries.reset();
}

RewardCatalog RewardRules::catalog() const
{
    // The two optional settings are read and stored again, so that an explicit 60 decoded from
    // JSON becomes absent and equal settings give equal catalogues.
    return {
        gifts,
        allowedSites(),
        starPrice,
        bankMinutes,
        weekdayMinutes,
        weekendMinutes,
        RewardDefaults::storedFreeVideoLimit(freeVideoLimit()),
        opens,
        closes,
        RewardDefaults::storedGameRewards(effectiveGameRewards()),
    };
}

void RewardRules::apply(const RewardCatalog &catalog)
{
    gifts = catalog.gifts;
    // Going through the setter also moves rules that still use the legacy list over to
    // `videoSites`.
    setAllowedSites(catalog.entries);
    starPrice = catalog.starPrice;
    bankMinutes = catalog.bankMinutes;
    weekdayMinutes = catalog.weekdayMinutes;
    weekendMinutes = catalog.weekendMinutes;
    opens = catalog.opens;
    closes = catalog.closes;
    // The setters turn default values into absent ones, which plain assignment of the numbers
    // would not.
    setFreeVideoLimit(catalog.freeVideoLimit());
    setEffectiveGameRewards(catalog.effectiveGameRewards());
}

QString RewardRules::currentTimeZoneID()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

RewardRules RewardRules::fromJson(const QJsonValue &value)
{
    // Every member gets a value by position, including the optional ones. A missing "videoSites"
    // therefore ends up absent instead of taking the member's default list, and allowedSites() can
    // fall back to "entries".
    const Json::ObjectReader json(value);
    return {
        json.required<QString>("zone"),
        json.required<qint64>("weekdayMinutes"),
        json.required<qint64>("weekendMinutes"),
        json.optional<qint64>("freeVideoLimitMinutes"),
        json.required<qint64>("opens"),
        json.required<qint64>("closes"),
        json.required<bool>("paused"),
        json.optional<qint64>("pauseRevision"),
        json.required<qint64>("starPrice"),
        json.required<qint64>("bankMinutes"),
        json.required<qint64>("learningCap"),
        json.required<qint64>("typingCap"),
        json.required<qint64>("lessonCap"),
        json.required<QList<GiftItem>>("gifts"),
        json.optional<QList<VideoEntry>>("entries"),
        json.optional<QList<VideoEntry>>("videoSites"),
        json.optional<GameRewards>("gameRewards"),
        json.optional<LearningRewards>("learningValues"),
    };
}

QJsonValue RewardRules::toJson() const
{
    // Optional fields are written as stored, not in their effective form, so absent settings go on
    // following the defaults.
    return Json::ObjectWriter()
        .set("zone", zone)
        .set("weekdayMinutes", weekdayMinutes)
        .set("weekendMinutes", weekendMinutes)
        .setOptional("freeVideoLimitMinutes", freeVideoLimitMinutes)
        .set("opens", opens)
        .set("closes", closes)
        .set("paused", paused)
        .setOptional("pauseRevision", pauseRevision)
        .set("starPrice", starPrice)
        .set("bankMinutes", bankMinutes)
        .set("learningCap", learningCap)
        .set("typingCap", typingCap)
        .set("lessonCap", vocabularyCap)
        .set("gifts", gifts)
        .setOptional("entries", legacyEntries)
        .setOptional("videoSites", videoSites)
        .setOptional("gameRewards", gameRewards)
        .setOptional("learningValues", learningValues)
        .object();
}

} // namespace kivora
