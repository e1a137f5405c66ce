/*
 * Checks the reward rules: their defaults, the family's day and viewing hours in its own time
 * zone, the limits that validate() enforces, and the exchange of the catalogue part between
 * RewardRules and RewardCatalog. Where a slot has a partner ending in _data, the partner fills a
 * table and Qt Test runs the slot once per row, fetching columns by name. Validation rows carry a
 * function that alters fresh sample rules, so a refusal can be traced to that one change. Two
 * conventions recur: an optional setting left absent reads as its default, and an unusable zone is
 * counted in GMT although validate() refuses it.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

using RulesChange = std::function<void(RewardRules &)>;
// Lets a test table carry the function as a column value. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(RulesChange)

namespace {

// Expected word for word for every refused row of the validation table, whichever field is at
// fault; a change to the wording has to be made here too.
const QString validationMessage = QStringLiteral("请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。");

// Fixes the instant in UTC so that the expected days do not depend on the zone of the machine
// running the tests.
Date utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
}

// Reads the hour and minute as wall-clock time in the rules' own zone on 12 March 2024. For
// Shanghai, 07:00 becomes 23:00 UTC on the 11th.
Date familyTime(const RewardRules &rules, int hour, int minute)
{
    return Date::fromDateTime(QDateTime(QDate(2024, 3, 12), QTime(hour, minute), rules.familyCalendar()));
}

RewardRules rulesIn(const char *zone)
{
    RewardRules rules;
    rules.zone = QString::fromLatin1(zone);
    return rules;
}

// Differs from the sample gift in its id alone, so adding it to the sample rules tests nothing but
// the id.
GiftItem gift(const char *id)
{
    GiftItem item = sampleGift();
    item.id = uuid(id);
    return item;
}

} // namespace

class RewardRulesTest : public QObject {
    Q_OBJECT

private slots:
    void defaultRules()
    {
        const RewardRules rules;
        // The default zone follows the machine, so it is compared with the system's zone and not
        // with a fixed name.
        QCOMPARE(rules.zone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        QCOMPARE(rules.weekdayMinutes, 30);
        QCOMPARE(rules.weekendMinutes, 60);
        // The stored member stays absent while the accessor on the next line supplies 60; the two
        // must not be confused when rules are compared or saved.
        QCOMPARE(rules.freeVideoLimitMinutes, std::nullopt);
        QCOMPARE(rules.freeVideoLimit(), 60);
        // Minutes after midnight: 420 is 7 * 60, or 07:00, and 1260 is 21 * 60, or 21:00.
        QCOMPARE(rules.opens, 420);
        QCOMPARE(rules.closes, 1260);
        QVERIFY(!rules.paused && !rules.pauseRevision);
        QCOMPARE(rules.starPrice, 1);
        QCOMPARE(rules.bankMinutes, 120);
        QCOMPARE(rules.learningCap, 60);
        QCOMPARE(rules.typingCap, 25);
        QCOMPARE(rules.vocabularyCap, 20);
        QVERIFY(rules.gifts.isEmpty() && !rules.legacyEntries && !rules.gameRewards && !rules.learningValues);
        QVERIFY(rules.videoSites == QList<VideoEntry>{VideoEntry::defaultSite()});
        QVERIFY(rules.effectiveGameRewards() == (GameRewards{5, {}}));
        // A refusal is an exception, so returning normally is the check.
        rules.validate();
    }

    void absentLearningValuesReadAsTheDefaults()
    {
        const LearningRewards values = RewardRules().effectiveLearningValues();
        QCOMPARE(values.round, 3);
        QCOMPARE(values.speed, 2);
        QCOMPARE(values.segment, 2);
        QCOMPARE(values.quiz, 1);
        QCOMPARE(values.complete, 2);
        QCOMPARE(values.vocabularyBatch, std::nullopt);
        QCOMPARE(values.effectiveVocabularyBatch(), 1);

        LearningRewards changed;
        // Unlike the free video limit and the game rewards, a batch explicitly set to its default
        // is kept as 1 and not turned back into an absent value.
        changed.setEffectiveVocabularyBatch(1);
        QCOMPARE(changed.vocabularyBatch, std::optional<qint64>(1));
    }

    void familyDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<Date>("date");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("weekend");

        // 2024-03-09 is a Saturday, 2024-03-08 a Friday.
        const Date saturdayAfternoonUtc = utc(2024, 3, 9, 16, 30);
        // 16:30 UTC is 00:30 the next day in Shanghai, eight hours ahead, and 08:30 the same day
        // in Los Angeles, eight hours behind on this date. One instant thus falls on a weekend in
        // one row and a weekday in another.
        const Date fridayAfternoonUtc = utc(2024, 3, 8, 16, 30);
        QTest::newRow("Shanghai already Sunday") << "Asia/Shanghai" << saturdayAfternoonUtc << "2024-03-10" << true;
        QTest::newRow("Shanghai already Saturday") << "Asia/Shanghai" << fridayAfternoonUtc << "2024-03-09" << true;
        QTest::newRow("Los Angeles still Friday") << "America/Los_Angeles" << fridayAfternoonUtc << "2024-03-08" << false;
        // The fallback rows use instants at which Shanghai has already changed date. If a name
        // such as the path or the +08:00 offset were honoured, the day would come out as the 10th
        // instead of the 9th.
        QTest::newRow("unknown zone counts in GMT") << "Mars/Olympus_Mons" << saturdayAfternoonUtc << "2024-03-09" << true;
        QTest::newRow("empty zone counts in GMT") << "" << fridayAfternoonUtc << "2024-03-08" << false;
        QTest::newRow("path-like zone counts in GMT") << "Asia/../Asia/Shanghai" << saturdayAfternoonUtc << "2024-03-09" << true;
        QTest::newRow("offset name counts in GMT") << "UTC+08:00" << saturdayAfternoonUtc << "2024-03-09" << true;
        QTest::newRow("POSIX rule counts in GMT") << "CST-8" << fridayAfternoonUtc << "2024-03-08" << false;
        // A tenth of a millisecond before midnight still belongs to the 7th: the instant must be
        // rounded down, never to the nearest second.
        QTest::newRow("instant before midnight") << "UTC" << Date(utc(2024, 3, 8, 0, 0).secondsSinceReferenceDate() - 0.0001)
                                                 << "2024-03-07" << false;
        QTest::newRow("midnight") << "UTC" << utc(2024, 3, 8, 0, 0) << "2024-03-08" << false;
        // The year is padded to four digits, which keeps day texts the same length and lets them
        // sort by date.
        QTest::newRow("four-digit year") << "UTC" << utc(987, 6, 5, 12, 0) << "0987-06-05" << false;
    }

    void familyDay()
    {
        QFETCH(QString, zone);
        QFETCH(Date, date);
        QFETCH(QString, day);
        QFETCH(bool, weekend);
        RewardRules rules;
        rules.zone = zone;
        // 25 and 70 are neither equal nor the defaults of 30 and 60, so the result shows which
        // setting was used: 1500 seconds on a weekday, 4200 at a weekend.
        rules.weekdayMinutes = 25;
        rules.weekendMinutes = 70;
        QCOMPARE(rules.familyDay(date), day);
        QCOMPARE(rules.dailyViewingSeconds(date), weekend ? 70 * 60 : 25 * 60);
    }

    // Lengths are in seconds: 86400 is 24 hours, 82800 is the 23-hour day when clocks go forward
    // and 90000 the 25-hour day when they go back. Adding a fixed 86400 to the start of a day
    // would fail the last two.
    void familyDaySecondsSpanTheWholeDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<Date>("date");
        QTest::addColumn<QString>("day");
        QTest::addColumn<qint64>("length");

        QTest::newRow("Shanghai") << "Asia/Shanghai" << utc(2024, 3, 9, 16, 30) << "2024-03-10" << qint64(86400);
        QTest::newRow("clocks go forward") << "America/New_York" << utc(2024, 3, 10, 12, 0) << "2024-03-10"
                                           << qint64(82800);
        QTest::newRow("clocks go back") << "America/New_York" << utc(2024, 11, 3, 12, 0) << "2024-11-03" << qint64(90000);
        // Havana's clocks went from 00:00 to 01:00 that night: the day began at one.
        QTest::newRow("midnight skipped") << "America/Havana" << utc(2024, 3, 10, 12, 0) << "2024-03-10" << qint64(82800);
        // The instant is the very first second of the day in GMT, so it also checks that the range
        // includes its start.
        QTest::newRow("unknown zone counts in GMT") << "Mars/Olympus_Mons" << utc(2024, 3, 9, 0, 0) << "2024-03-09"
                                                    << qint64(86400);
    }

    void familyDaySecondsSpanTheWholeDay()
    {
        QFETCH(QString, zone);
        QFETCH(Date, date);
        QFETCH(QString, day);
        QFETCH(qint64, length);
        RewardRules rules;
        rules.zone = zone;
        const RewardRules::FamilyDaySeconds seconds = rules.familyDaySeconds(date);
        // Both ends belong to the day, hence the + 1: a 24-hour day starting at second 0 would
        // have last = 86399.
        QCOMPARE(seconds.last - seconds.first + 1, length);
        QVERIFY(seconds.holds(date));
        // The last second counts in full, so last + 0.999 is still the same day. holds() and
        // familyDay() have to agree on this edge and on the start.
        for (const double second : {double(seconds.first), seconds.last + 0.999})
            QCOMPARE(rules.familyDay(Date::fromUnixSeconds(second)), day);
        // The nearest instants on either side: a millisecond before the first second, and the
        // first instant after the last one.
        for (const double outside : {seconds.first - 0.001, double(seconds.last + 1)}) {
            QVERIFY(!seconds.holds(Date::fromUnixSeconds(outside)));
            QVERIFY(rules.familyDay(Date::fromUnixSeconds(outside)) != day);
        }
        QVERIFY(seconds.holds(Date::fromUnixSeconds(seconds.last + 0.999)));
    }

    // Reading and checking treat a bad zone differently. familyCalendar() still returns a usable
    // zone with offset 0, so day arithmetic keeps working, while validate() throws.
    void unknownZoneFallsBackToGmtAndFailsValidation()
    {
        const RewardRules rules = rulesIn("Nowhere/Special");
        QVERIFY(rules.familyCalendar().isValid());
        QCOMPARE(rules.familyCalendar().offsetFromUtc(QDateTime::currentDateTimeUtc()), 0);
        QVERIFY_THROWS_EXCEPTION(PairingFailure, rules.validate());
    }

    void viewingHours_data()
    {
        QTest::addColumn<qint64>("opens");
        QTest::addColumn<qint64>("closes");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("viewing");

        // The opening minute is inside the window and the closing minute outside: 420 (07:00) is
        // viewing time, 1260 (21:00) is not.
        QTest::newRow("default 06:59") << qint64(420) << qint64(1260) << 6 << 59 << false;
        QTest::newRow("default 07:00") << qint64(420) << qint64(1260) << 7 << 0 << true;
        QTest::newRow("default 20:59") << qint64(420) << qint64(1260) << 20 << 59 << true;
        QTest::newRow("default 21:00") << qint64(420) << qint64(1260) << 21 << 0 << false;
        // When opens is greater than closes the window runs past midnight. With 1320 and 360 it
        // covers 22:00 to 05:59, so minute 359 is inside and minutes 360 to 1319 are outside.
        QTest::newRow("overnight 22:00") << qint64(1320) << qint64(360) << 22 << 0 << true;
        QTest::newRow("overnight 05:59") << qint64(1320) << qint64(360) << 5 << 59 << true;
        QTest::newRow("overnight 06:00") << qint64(1320) << qint64(360) << 6 << 0 << false;
        QTest::newRow("overnight 21:59") << qint64(1320) << qint64(360) << 21 << 59 << false;
        // Equal opening and closing times mean the whole day is open, not that the window is
        // empty.
        QTest::newRow("no rest 00:00") << qint64(0) << qint64(0) << 0 << 0 << true;
        QTest::newRow("no rest 13:37") << qint64(0) << qint64(0) << 13 << 37 << true;
    }

    void viewingHours()
    {
        QFETCH(qint64, opens);
        QFETCH(qint64, closes);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(bool, viewing);
        RewardRules rules = rulesIn("Asia/Shanghai");
        rules.opens = opens;
        rules.closes = closes;
        // The same zone builds the instant and judges it, so the minute of the day is exactly hour
        // * 60 + minute; 20:59 gives 1259.
        QCOMPARE(rules.isViewingTime(familyTime(rules, hour, minute)), viewing);
    }

    void freeVideoLimitDefaultIsStoredAsAbsent()
    {
        RewardRules rules;
        rules.setFreeVideoLimit(45);
        QCOMPARE(rules.freeVideoLimitMinutes, std::optional<qint64>(45));
        // Setting the default clears the member, even after another value was stored. Rules with
        // the same meaning therefore compare equal and give the same JSON, as the next checks
        // show.
        rules.setFreeVideoLimit(60);
        QCOMPARE(rules.freeVideoLimitMinutes, std::nullopt);
        QVERIFY(rules == RewardRules());
        QCOMPARE(rules.toJson(), RewardRules().toJson());

        RewardCatalog catalog;
        // RewardCatalog follows the same convention as RewardRules, which lets the two exchange
        // the value without creating a difference.
        catalog.setFreeVideoLimit(60);
        QCOMPARE(catalog.freeVideoLimitMinutes, std::nullopt);
        QCOMPARE(catalog.freeVideoLimit(), 60);
    }

    void defaultGameRewardsAreStoredAsAbsent()
    {
        RewardRules rules;
        rules.setEffectiveGameRewards(GameRewards{5, {}});
        QCOMPARE(rules.gameRewards, std::nullopt);
        // The daily limit is still the default 5, but the one game entry makes the value differ,
        // so it has to be stored. The limit of 6 with no games below covers the opposite case:
        // both parts must match the default before the member is cleared.
        const GameRewards oneGame{5, {{QStringLiteral("go"), GamePrize{true, 1, 2}}}};
        rules.setEffectiveGameRewards(oneGame);
        QVERIFY(rules.gameRewards == oneGame);
        rules.setEffectiveGameRewards(GameRewards{6, {}});
        QVERIFY(rules.gameRewards == (GameRewards{6, {}}));

        RewardCatalog catalog;
        catalog.setEffectiveGameRewards(GameRewards{});
        QCOMPARE(catalog.gameRewards, std::nullopt);
        QVERIFY(catalog.effectiveGameRewards() == (GameRewards{5, {}}));
    }

    void learningSettingsViewTheLearningPart()
    {
        RewardRules rules = sampleRules();
        QVERIFY(rules.learningSettings() == sampleLearningSettings());
        // With the values absent, learningSettings() hands out the defaults, so its callers need
        // not deal with an optional.
        rules.learningValues.reset();
        QVERIFY(rules.learningSettings().awards == LearningRewards());
    }

    void validation_data()
    {
        QTest::addColumn<RulesChange>("change");
        QTest::addColumn<bool>("accepted");

        // Taking RulesChange as the parameter converts the lambda to the column's exact type;
        // streaming a bare lambda into the row would not match it.
        const auto row = [](const char *name, RulesChange change, bool accepted) {
            QTest::newRow(name) << change << accepted;
        };
        // Adds five rows for one field. For weekdayMinutes with 0 to 1440, the values 0 and 1440
        // must pass, while -1, 1441 and -1000000 must be refused. The member function returns a
        // reference, so one short lambda is enough to set the field in all five.
        const auto bounds = [](const char *field, std::function<qint64 &(RewardRules &)> member, qint64 low, qint64 high) {
            // Captures by copy because the stored functions run later, in validation(), when the
            // locals and parameters here no longer exist.
            QTest::addRow("%s lowest", field) << RulesChange([=](RewardRules &r) { member(r) = low; }) << true;
            QTest::addRow("%s highest", field) << RulesChange([=](RewardRules &r) { member(r) = high; }) << true;
            QTest::addRow("%s below", field) << RulesChange([=](RewardRules &r) { member(r) = low - 1; }) << false;
            QTest::addRow("%s above", field) << RulesChange([=](RewardRules &r) { member(r) = high + 1; }) << false;
            QTest::addRow("%s negative", field) << RulesChange([=](RewardRules &r) { member(r) = -1000000; }) << false;
        };

        // Shows that the unchanged sample passes. Without this row, a refusal further down might
        // come from the sample and not from the change.
        row("sample rules", [](RewardRules &) {}, true);
        bounds("weekdayMinutes", [](RewardRules &r) -> qint64 & { return r.weekdayMinutes; }, 0, 1440);
        bounds("weekendMinutes", [](RewardRules &r) -> qint64 & { return r.weekendMinutes; }, 0, 1440);
        // A time of day ends at 1439, which is 23:59, whereas the durations above may reach 1440,
        // a full day.
        bounds("opens", [](RewardRules &r) -> qint64 & { return r.opens; }, 0, 1439);
        bounds("closes", [](RewardRules &r) -> qint64 & { return r.closes; }, 0, 1439);
        bounds("bankMinutes", [](RewardRules &r) -> qint64 & { return r.bankMinutes; }, 1, 120);
        bounds("starPrice", [](RewardRules &r) -> qint64 & { return r.starPrice; }, 1, 1000);
        bounds("learningCap", [](RewardRules &r) -> qint64 & { return r.learningCap; }, 0, 1000);
        bounds("typingCap", [](RewardRules &r) -> qint64 & { return r.typingCap; }, 0, 1000);
        bounds("vocabularyCap", [](RewardRules &r) -> qint64 & { return r.vocabularyCap; }, 0, 1000);
        // Assigning 0 first makes sure the optional holds a value; dereferencing the result then
        // gives a reference that the row overwrites with its own number.
        bounds("freeVideoLimit", [](RewardRules &r) -> qint64 & { return *(r.freeVideoLimitMinutes = 0); }, 0, 1440);
        // Dereferences the optional directly, so the sample rules must have game rewards set. The
        // learning rows need learningValues in the same way, and the gift rows need at least one
        // gift.
        bounds("game daily limit", [](RewardRules &r) -> qint64 & { return r.gameRewards->dailyLimit; }, 0, 1000);
        bounds("game medium prize",
               [](RewardRules &r) -> qint64 & { return r.gameRewards->games[QStringLiteral("go")].medium; }, 0, 100);
        bounds("game high prize",
               [](RewardRules &r) -> qint64 & { return r.gameRewards->games[QStringLiteral("go")].high; }, 0, 100);
        bounds("learning round", [](RewardRules &r) -> qint64 & { return r.learningValues->round; }, 0, 100);
        bounds("learning speed", [](RewardRules &r) -> qint64 & { return r.learningValues->speed; }, 0, 100);
        bounds("learning segment", [](RewardRules &r) -> qint64 & { return r.learningValues->segment; }, 0, 100);
        bounds("learning quiz", [](RewardRules &r) -> qint64 & { return r.learningValues->quiz; }, 0, 100);
        bounds("learning complete", [](RewardRules &r) -> qint64 & { return r.learningValues->complete; }, 0, 100);
        bounds("learning vocabulary batch",
               [](RewardRules &r) -> qint64 & { return *(r.learningValues->vocabularyBatch = 0); }, 0, 100);
        bounds("gift price", [](RewardRules &r) -> qint64 & { return r.gifts[0].price; }, 1, 100000);
        bounds("gift stock", [](RewardRules &r) -> qint64 & { return r.gifts[0].stock; }, 0, 10000);

        // Absence is valid for these three members; the ranges above apply only when a value is
        // present.
        row("absent optional values", [](RewardRules &r) {
            r.freeVideoLimitMinutes.reset();
            r.gameRewards.reset();
            r.learningValues.reset();
        }, true);
        row("zone empty", [](RewardRules &r) { r.zone.clear(); }, false);
        row("zone unknown", [](RewardRules &r) { r.zone = QStringLiteral("Europe/Atlantis"); }, false);
        row("zone as a path", [](RewardRules &r) { r.zone = QStringLiteral("Asia/../Asia/Shanghai"); }, false);
        // Zone names are matched with their exact case.
        row("zone in the wrong case", [](RewardRules &r) { r.zone = QStringLiteral("asia/shanghai"); }, false);
        row("zone UTC", [](RewardRules &r) { r.zone = QStringLiteral("UTC"); }, true);
        row("zone Etc/UTC", [](RewardRules &r) { r.zone = QStringLiteral("Etc/UTC"); }, true);
        row("zone with three parts", [](RewardRules &r) { r.zone = QStringLiteral("America/Argentina/Buenos_Aires"); }, true);
        // This row and the next two name an offset or a rule, not a region, and are refused even
        // though each could be read as a shift from UTC.
        row("zone as a UTC offset", [](RewardRules &r) { r.zone = QStringLiteral("UTC+08:00"); }, false);
        row("zone as a GMT offset", [](RewardRules &r) { r.zone = QStringLiteral("GMT+8"); }, false);
        row("zone as a POSIX rule", [](RewardRules &r) { r.zone = QStringLiteral("CST-8"); }, false);
        // An entry of the time zone database, unlike GMT+8 above. Its sign is reversed by
        // convention: Etc/GMT-8 is eight hours ahead of UTC.
        row("zone Etc/GMT-8", [](RewardRules &r) { r.zone = QStringLiteral("Etc/GMT-8"); }, true);
        row("zone as a link name", [](RewardRules &r) { r.zone = QStringLiteral("PRC"); }, true);

        row("no gifts and no sites", [](RewardRules &r) {
            r.gifts.clear();
            r.setAllowedSites({});
        }, true);
        row("two gifts with one id", [](RewardRules &r) {
            // Name and price are changed so that the two gifts share only the id. The refusal
            // therefore rests on the id and not on the gifts being equal.
            GiftItem other = gift("00000000-0000-4000-8000-000000000001");
            other.id = r.gifts[0].id;
            other.name = QStringLiteral("别的礼物");
            other.price = 7;
            r.gifts.append(other);
        }, false);
        row("two gifts with their own ids",
            [](RewardRules &r) { r.gifts.append(gift("00000000-0000-4000-8000-000000000001")); }, true);
        // The limit is 32 * 1024 = 32768 bytes and is inclusive; one byte more is refused.
        row("gift picture of 32768 bytes", [](RewardRules &r) { r.gifts[0].thumbnail = QByteArray(32768, 'x'); }, true);
        row("gift picture of 32769 bytes", [](RewardRules &r) { r.gifts[0].thumbnail = QByteArray(32769, 'x'); }, false);
        row("gift without picture", [](RewardRules &r) { r.gifts[0].thumbnail.reset(); }, true);
        // Blank covers line breaks, tabs and the full-width space U+3000 as well as ordinary
        // spaces.
        row("gift name blank", [](RewardRules &r) { r.gifts[0].name = QStringLiteral(" \n\t\u3000"); }, false);

        row("two sites with one id", [](RewardRules &r) {
            // Relies on the sample rules already containing sampleSite(); the new name leaves the
            // id as the reason for refusal.
            VideoEntry copy = sampleSite();
            copy.name = QStringLiteral("另一个");
            r.videoSites->append(copy);
        }, false);
        row("site host with an upper-case letter",
            [](RewardRules &r) { (*r.videoSites)[0].hosts = {QStringLiteral("Example.org")}; }, false);
        row("site host equal to its own address's host",
            [](RewardRules &r) { (*r.videoSites)[0].hosts = {QStringLiteral("www.example.org")}; }, true);
        row("site without hosts", [](RewardRules &r) { (*r.videoSites)[0].hosts.clear(); }, false);
        row("site name blank", [](RewardRules &r) { (*r.videoSites)[0].name = QStringLiteral("  "); }, false);
        row("bad site in the legacy list", [](RewardRules &r) {
            // Removes the current list so that the legacy one is what remains to be checked. The
            // altered address uses plain http, and sites in the legacy list are held to the same
            // rule.
            r.videoSites.reset();
            VideoEntry insecure = sampleSite();
            insecure.url = QStringLiteral("http://www.example.org/kids/");
            r.legacyEntries = QList<VideoEntry>{insecure};
        }, false);
    }

    void validation()
    {
        QFETCH(RulesChange, change);
        QFETCH(bool, accepted);
        RewardRules rules = sampleRules();
        change(rules);
        if (accepted) {
            rules.validate();
            return;
        }
        // QFAIL leaves the slot if validate() returns normally. Only PairingFailure is caught, so
        // an exception of another type fails the test too.
        try {
            rules.validate();
            QFAIL("the rules were accepted");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), validationMessage);
        }
    }

    // Older rules keep their sites in legacyEntries, without the default site. catalog() puts that
    // site in front, and apply() then writes the joined list to videoSites and clears the legacy
    // member, so the default site is not added twice.
    void catalogOfLegacyRulesPutsTheDefaultSiteFirst()
    {
        RewardRules rules = sampleRules();
        rules.videoSites.reset();
        rules.legacyEntries = QList<VideoEntry>{sampleSite()};
        const RewardCatalog catalog = rules.catalog();
        QVERIFY(catalog.entries == (QList<VideoEntry>{VideoEntry::defaultSite(), sampleSite()}));

        rules.apply(catalog);
        QVERIFY(rules.videoSites == catalog.entries);
        QCOMPARE(rules.legacyEntries, std::nullopt);
    }

    void catalogTakesTheCatalogPartInNormalForm()
    {
        RewardRules rules = sampleRules();
        QVERIFY(rules.catalog() == sampleCatalog());

        // Writes the defaults straight into the members, past the setters that would have cleared
        // them. catalog() has to drop them itself, or two equal catalogues would compare as
        // different.
        rules.freeVideoLimitMinutes = 60;
        rules.gameRewards = GameRewards{5, {}};
        RewardCatalog normal = sampleCatalog();
        normal.freeVideoLimitMinutes.reset();
        normal.gameRewards.reset();
        QVERIFY(rules.catalog() == normal);
    }

    void applyingACatalogLeavesTheRestOfTheRules()
    {
        const RewardRules before = sampleRules();
        RewardCatalog catalog = sampleCatalog();
        catalog.starPrice = 9;
        catalog.opens = 300;
        // Set directly as well, so the catalogue handed to apply() is not in normal form; the
        // checks below expect both members to end up absent.
        catalog.freeVideoLimitMinutes = 60;
        catalog.gameRewards = GameRewards{5, {}};
        catalog.gifts.clear();

        RewardRules rules = before;
        rules.apply(catalog);
        QCOMPARE(rules.starPrice, 9);
        QCOMPARE(rules.opens, 300);
        QVERIFY(rules.gifts.isEmpty());
        QCOMPARE(rules.freeVideoLimitMinutes, std::nullopt);
        QCOMPARE(rules.gameRewards, std::nullopt);
        // Compares the whole catalogue at once. The three empty braces stand for the cleared gifts
        // and the two absent optionals; the other values come from the catalogue that was applied.
        QVERIFY(rules.catalog() == (RewardCatalog{{}, catalog.entries, 9, catalog.bankMinutes, catalog.weekdayMinutes,
                                                  catalog.weekendMinutes, {}, 300, catalog.closes, {}}));

        // Outside the catalogue nothing moves.
        QCOMPARE(rules.zone, before.zone);
        QCOMPARE(rules.paused, before.paused);
        QCOMPARE(rules.pauseRevision, before.pauseRevision);
        QCOMPARE(rules.learningCap, before.learningCap);
        QCOMPARE(rules.typingCap, before.typingCap);
        QCOMPARE(rules.vocabularyCap, before.vocabularyCap);
        QVERIFY(rules.learningValues == before.learningValues);
    }
};

KIVORA_REGISTER_TEST(RewardRulesTest)
#include "RewardRulesTest.moc"
