/*
 * Checks the sums drawn from a wallet ledger and the decisions based on them: how long a child may
 * watch, how many minutes can be bought, why viewing is blocked, which note is shown and how much
 * free video a day has used. Nearly all cases share viewingRules() and events made by at(), so the
 * family day of an event and the allowance it is checked against come from the same rules. The
 * ledger cases pass through a LedgerStore; the limit cases set the fields of a WalletTotals
 * directly and so reach values without building events for them.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

/// 30 minutes on weekdays, 60 at weekends, viewing from 07:00 to 21:00, in Shanghai.
RewardRules viewingRules()
{
    // Opening and closing times count minutes from midnight: 7 * 60 = 420 and 21 * 60 = 1260.
    RewardRules rules = shanghaiRules();
    rules.weekdayMinutes = 30;
    rules.weekendMinutes = 60;
    rules.opens = 420;
    rules.closes = 1260;
    return rules;
}

/// An event at a Shanghai wall-clock time, on the family day the rules give it.
WalletEvent at(const char *shanghaiTime, const QString &id, Kind kind, qint64 stars, qint64 seconds = 0,
               const QString &note = QStringLiteral("测试"))
{
    // The day is worked out from the instant with viewingRules(), whatever rules the calling test
    // uses later. A test with another time zone would need events made differently.
    const Date date = shanghai(shanghaiTime);
    return {id, kind, date, viewingRules().familyDay(date), stars, seconds, note, 0, std::nullopt};
}

// Takes the figures in the order in which the rows below list them; all five are plain integers,
// so the compiler does not notice two that are swapped.
WalletTotals totals(qint64 balance, qint64 todayEarned, qint64 seconds, qint64 watched, qint64 redeemedSeconds)
{
    WalletTotals result;
    result.balance = balance;
    result.todayEarned = todayEarned;
    result.seconds = seconds;
    result.watched = watched;
    result.redeemedSeconds = redeemedSeconds;
    return result;
}

// Ten o'clock lies inside the viewing hours, and 22:00 an hour after they close. With 30 minutes
// on a weekday, both days allow 1800 seconds.
const Date wednesdayMorning = shanghai("2024-03-13T10:00:00");
const Date wednesdayNight = shanghai("2024-03-13T22:00:00");
/// Saturday in Shanghai, still Friday in UTC.
const Date saturdayEarly = shanghai("2024-03-09T02:00:00");

} // namespace

// Needed for the "expected" column below, and placed outside the unnamed namespace because the
// macro specialises a global Qt template.
Q_DECLARE_METATYPE(kivora::WalletTotals)

class WalletTotalsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs a slot with its _data slot by name and runs it once per row. The day changes
    // only the second and fourth figures, earned and watched; the other three cover the whole
    // ledger.
    void totalsOfALedger_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<WalletTotals>("expected");
        // Balance 15, banked 615 s and bought 900 s on every day; see the ledger below.
        QTest::newRow("the tenth") << "2024-03-10" << totals(15, 10, 615, 165, 900);
        // Earned is the lesson's 4: the 10 stars spent on R1 that day do not reduce it. Watched is
        // the 60 seconds of 23:50.
        QTest::newRow("the ninth") << "2024-03-09" << totals(15, 4, 615, 60, 900);
        // The single event of this day gives 1 star and no viewing, while the balance still
        // includes the days before.
        QTest::newRow("the eleventh") << "2024-03-11" << totals(15, 1, 615, 0, 900);
        QTest::newRow("a day without events") << "2024-03-12" << totals(15, 0, 615, 0, 900);
    }

    // Stars add up to 15: 29 from the rewards of the first two days and the game, less 3, 1, 10
    // and 5, plus 4 refunded and 1 for vocabulary. Seconds are 600 + 300 - 60 - 120 - 60 - 45 =
    // 615. Bought time is 900, so the -60 of R3 lowers the bank but not that figure. On the tenth,
    // typing 3, reading 2 and the paper 5 already make the expected 10, although the positive
    // stars of that day come to 29.
    void totalsOfALedger()
    {
        QFETCH(QString, day);
        QFETCH(WalletTotals, expected);
        LedgerStore ledger;
        ledger.setRules(viewingRules());
        // The list is deliberately not in time order, and two watch events fifteen minutes apart,
        // at 23:50 and 00:05, fall on different family days: 60 seconds go to the ninth, 120 + 45
        // = 165 to the tenth.
        const QList<WalletEvent> written{
            at("2024-03-10T09:00:00", "typing_round:A", Kind::typing, 3),
            at("2024-03-10T10:00:00", "typing_seg:B:1", Kind::reading, 2),
            at("2024-03-09T20:00:00", "lesson_pass:L", Kind::lesson, 4),
            // Just after midnight in Shanghai: still the ninth in UTC.
            at("2024-03-10T00:10:00", "exam:1", Kind::historicalPaper, 5),
            at("2024-03-10T11:00:00", "camp:1", Kind::historicalBonus, 7),
            at("2024-03-10T11:30:00", "review:1", Kind::historicalReview, 6),
            at("2024-03-10T12:00:00", "game_win:go:high-1", Kind::gameWin, 2),
            at("2024-03-10T13:00:00", "parent_mac:adjustment", Kind::adjustment, -3),
            at("2024-03-10T13:30:00", "parent_cmd:correction", Kind::typing, -1),
            at("2024-03-09T18:00:00", "redeem:R1", Kind::redeem, -10, 600),
            at("2024-03-10T14:00:00", "redeem:R2", Kind::redeem, -5, 300),
            at("2024-03-10T14:30:00", "refund:R1", Kind::refund, 4),
            at("2024-03-10T15:00:00", "redeem:R3", Kind::redeem, 0, -60),
            at("2024-03-10T16:00:00", "watch:S:1", Kind::watch, 0, -120),
            at("2024-03-09T23:50:00", "watch:S:0", Kind::watch, 0, -60),
            at("2024-03-10T00:05:00", "watch:S:2", Kind::watch, 0, -45),
            at("2024-03-11T08:00:00", "vocabulary:batch:1", Kind::vocabulary, 1),
        };
        for (const WalletEvent &event : written)
            ledger.append(event);
        // The events are read back from the store, so the totals rest on what was written there.
        // The count is compared first, which tells a lost entry from a wrong sum.
        const QList<WalletEvent> events = ledger.events();
        QCOMPARE(events.size(), written.size());
        QCOMPARE(WalletTotals(events, day), expected);
    }

    // The default-constructed value is the reference, so no day and no event may leave a trace in
    // any compared field.
    void emptyLedgerHasZeroTotals()
    {
        QCOMPARE(WalletTotals({}, QStringLiteral("2024-03-10")), WalletTotals());
    }

    // Two events of the largest qint64 would overflow a plain signed addition, which is undefined
    // behaviour in C++. The sum has to stay at the maximum instead.
    void sumsStopAtTheEndsOfTheRange()
    {
        const qint64 most = std::numeric_limits<qint64>::max();
        const QList<WalletEvent> events{at("2024-03-10T09:00:00", "a", Kind::adjustment, most, most),
                                        at("2024-03-10T09:01:00", "b", Kind::adjustment, most, most)};
        const WalletTotals result(events, QStringLiteral("2024-03-10"));
        QCOMPARE(result.balance, most);
        QCOMPARE(result.seconds, most);
        // Even with a bank at the maximum the day remains the limit: 30 * 60 = 1800 seconds, as
        // the events hold no watching.
        QCOMPARE(result.watchableSeconds(viewingRules(), wednesdayMorning), 1800);
    }

    // The result is the smaller of what the day has left and what is banked, and never below zero.
    void watchableSeconds_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<qint64>("banked");
        QTest::addColumn<qint64>("watchable");
        // 1800 - 600 = 1200 is less than the 3000 banked. The qint64 casts are required: QTest
        // rejects a value whose type differs from its column, and a bare literal is an int.
        QTest::newRow("what is left of the day") << wednesdayMorning << qint64(600) << qint64(3000) << qint64(1200);
        QTest::newRow("day used up, never negative") << wednesdayMorning << qint64(2000) << qint64(3000) << qint64(0);
        QTest::newRow("the bank is the limit") << wednesdayMorning << qint64(600) << qint64(30) << qint64(30);
        QTest::newRow("an overdrawn bank") << wednesdayMorning << qint64(0) << qint64(-30) << qint64(0);
        // 60 * 60 - 600 = 3000. Taking the weekday from UTC would make it a Friday and give 1200.
        QTest::newRow("weekend in the family's zone") << saturdayEarly << qint64(600) << qint64(5000) << qint64(3000);
    }

    void watchableSeconds()
    {
        QFETCH(Date, date);
        QFETCH(qint64, watched);
        QFETCH(qint64, banked);
        QFETCH(qint64, watchable);
        // Only the two fields that matter are set; the rest keep their defaults.
        WalletTotals figures;
        figures.watched = watched;
        figures.seconds = banked;
        QCOMPARE(figures.watchableSeconds(viewingRules(), date), watchable);
    }

    // Three limits compete, and the smallest wins: stars divided by the price, the room left in
    // the bank, and the part of the day's allowance neither watched nor already banked. Seconds
    // are rounded down to whole minutes.
    void redeemableMinutes_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("banked");
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<qint64>("starPrice");
        QTest::addColumn<qint64>("bankMinutes");
        QTest::addColumn<qint64>("minutes");
        // A price of 0 would otherwise divide by zero; counted as 1, five stars buy five minutes.
        QTest::newRow("price 0 counts as 1") << wednesdayMorning << qint64(5) << qint64(0) << qint64(0) << qint64(0)
                                             << qint64(120) << qint64(5);
        // 7 / 2 rounds down to 3, so one star stays unspent.
        QTest::newRow("7 tickets at 2 a minute") << wednesdayMorning << qint64(7) << qint64(0) << qint64(0)
                                                 << qint64(2) << qint64(120) << qint64(3);
        // 7200 seconds are exactly the 120 minutes the bank holds. They also exceed the day's
        // 1800, so either limit alone gives 0.
        QTest::newRow("a full bank") << wednesdayMorning << qint64(500) << qint64(7200) << qint64(0) << qint64(1)
                                     << qint64(120) << qint64(0);
        // 1800 - 1200 watched - 300 banked = 300 seconds, or 5 minutes. Leaving out the banked
        // part would give 10.
        QTest::newRow("what the day leaves beside watched and banked")
            << wednesdayMorning << qint64(100) << qint64(300) << qint64(1200) << qint64(1) << qint64(120) << qint64(5);
        // 1800 - 1190 = 610 seconds, of which the odd 10 are dropped.
        QTest::newRow("whole minutes only") << wednesdayMorning << qint64(100) << qint64(0) << qint64(1190)
                                            << qint64(1) << qint64(120) << qint64(10);
        // The bank's 20 minutes are below both the day's 30 and the 100 stars.
        QTest::newRow("what the bank can take") << wednesdayMorning << qint64(100) << qint64(0) << qint64(0)
                                                << qint64(1) << qint64(20) << qint64(20);
        QTest::newRow("a negative balance") << wednesdayMorning << qint64(-4) << qint64(0) << qint64(0) << qint64(1)
                                            << qint64(120) << qint64(0);
        // Both the stars and the bank would allow more than the 60 minutes of a Saturday.
        QTest::newRow("weekend allowance") << saturdayEarly << qint64(100) << qint64(0) << qint64(0) << qint64(1)
                                           << qint64(120) << qint64(60);
    }

    void redeemableMinutes()
    {
        QFETCH(Date, date);
        QFETCH(qint64, balance);
        QFETCH(qint64, banked);
        QFETCH(qint64, watched);
        QFETCH(qint64, starPrice);
        QFETCH(qint64, bankMinutes);
        QFETCH(qint64, minutes);
        RewardRules rules = viewingRules();
        rules.starPrice = starPrice;
        rules.bankMinutes = bankMinutes;
        WalletTotals figures;
        figures.balance = balance;
        figures.seconds = banked;
        figures.watched = watched;
        QCOMPARE(figures.redeemableMinutes(rules, date), minutes);
    }

    // The rows fix the order in which reasons are reported: a pause, then missing sites, then the
    // hours, then the used-up allowance. Where several hold, the first one is given.
    void viewingBlockReason_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("noSites");
        QTest::addColumn<bool>("libraryVideos");
        QTest::addColumn<Date>("date");
        QTest::addColumn<QList<WalletEvent>>("events");
        QTest::addColumn<std::optional<QString>>("reason");
        // These constants are typed as std::optional<QString> because each row value must match
        // the column type exactly; an empty one means that viewing is allowed.
        const std::optional<QString> none;
        const std::optional<QString> pausedText = QStringLiteral("家长暂停了观看");
        const std::optional<QString> noSiteText = QStringLiteral("家长还没有添加视频网站");
        const std::optional<QString> restText = QStringLiteral("现在是休息时间");
        const std::optional<QString> usedUpText = QStringLiteral("今天的观看额度已用完");
        const WalletEvent pause = at("2024-03-13T08:00:00", "parent_mac:viewing:1", Kind::localPause, 0);
        const WalletEvent resume = at("2024-03-13T09:00:00", "parent_mac:viewing:2", Kind::localResume, 0);
        const WalletEvent pauseYesterday = at("2024-03-12T20:00:00", "parent_mac:viewing:0", Kind::localPause, 0);
        const QList<WalletEvent> noEvents;
        QTest::newRow("free to watch") << false << false << false << wednesdayMorning << noEvents << none;
        // All four reasons hold here at once: paused rules, no sites, 22:00, and 1800 seconds
        // watched.
        QTest::newRow("paused rules come first")
            << true << true << false << wednesdayNight << QList<WalletEvent>{at("2024-03-13T09:30:00", "watch:W:1",
                                                                               Kind::watch, 0, -1800)}
            << pausedText;
        QTest::newRow("paused on this computer today")
            << false << false << false << wednesdayMorning << QList<WalletEvent>{pause} << pausedText;
        QTest::newRow("paused, then resumed") << false << false << false << wednesdayMorning
                                              << QList<WalletEvent>{pause, resume} << none;
        // The latest of the day's pause and resume events decides, so a resume does not cancel a
        // pause that follows it.
        QTest::newRow("resumed, then paused again")
            << false << false << false << wednesdayMorning
            << QList<WalletEvent>{resume, at("2024-03-13T09:30:00", "parent_mac:viewing:3", Kind::localPause, 0)}
            << pausedText;
        QTest::newRow("yesterday's pause is over") << false << false << false << wednesdayMorning
                                                   << QList<WalletEvent>{pauseYesterday} << none;
        // At 22:00 the hours are over as well, which shows that missing sites are reported first.
        QTest::newRow("no site and no library video")
            << false << true << false << wednesdayNight << noEvents << noSiteText;
        // The same night with a library video: the site check no longer applies, and the next
        // reason, the hours, comes out.
        QTest::newRow("library videos stand in for sites")
            << false << true << true << wednesdayNight << noEvents << restText;
        QTest::newRow("outside the viewing hours") << false << false << false << wednesdayNight << noEvents
                                                   << restText;
        QTest::newRow("allowance exactly used up")
            << false << false << false << wednesdayMorning
            << QList<WalletEvent>{at("2024-03-13T08:30:00", "watch:W:1", Kind::watch, 0, -1800)} << usedUpText;
        // The limit is reached at 1800, not at 1799. With no purchase in the list the banked
        // seconds are negative here, and that alone is not a reason to block.
        QTest::newRow("one second left")
            << false << false << false << wednesdayMorning
            << QList<WalletEvent>{at("2024-03-13T08:30:00", "watch:W:1", Kind::watch, 0, -1799)} << none;
        QTest::newRow("yesterday's watching does not count")
            << false << false << false << wednesdayMorning
            << QList<WalletEvent>{at("2024-03-12T08:30:00", "watch:W:1", Kind::watch, 0, -1800)} << none;
    }

    void viewingBlockReason()
    {
        QFETCH(bool, paused);
        QFETCH(bool, noSites);
        QFETCH(bool, libraryVideos);
        QFETCH(Date, date);
        QFETCH(QList<WalletEvent>, events);
        QFETCH(std::optional<QString>, reason);
        RewardRules rules = viewingRules();
        rules.paused = paused;
        // The site list is emptied only on request; otherwise the rules keep the sites they came
        // with.
        if (noSites)
            rules.setAllowedSites({});
        QCOMPARE(WalletEvent::viewingBlockReason(events, rules, libraryVideos, date), reason);
    }

    // An unrelated later event does not end the pause, but the next family day does. 86400 seconds
    // are one full day here, since Shanghai's clocks do not change at that time.
    void localPauseActive()
    {
        const RewardRules rules = viewingRules();
        const QList<WalletEvent> events{at("2024-03-13T08:00:00", "parent_mac:viewing:1", Kind::localPause, 0),
                                        at("2024-03-13T09:00:00", "other", Kind::adjustment, 1)};
        QVERIFY(WalletEvent::localPauseActive(events, rules, wednesdayMorning));
        QVERIFY(!WalletEvent::localPauseActive(events, rules, wednesdayMorning.addingSeconds(86400)));
        QVERIFY(!WalletEvent::localPauseActive({}, rules, wednesdayMorning));
    }

    // Old records keep their stored note in the ledger; only the displayed text is replaced,
    // depending on the kind and, for some kinds, on stars, id or wording.
    void displayNote_data()
    {
        QTest::addColumn<WalletEvent>("event");
        QTest::addColumn<QString>("text");
        const auto event = [](Kind kind, const QString &id, qint64 stars, const QString &note) {
            return at("2024-03-13T08:00:00", id, kind, stars, 0, note);
        };
        // For a review the stars decide between the two texts; the bonus row below shows that 0
        // stars make no difference for that kind.
        QTest::newRow("review without tickets") << event(Kind::historicalReview, "r", 0, "旧") << "历史记录";
        QTest::newRow("review with tickets") << event(Kind::historicalReview, "r", 5, "旧") << "历史奖励";
        QTest::newRow("bonus") << event(Kind::historicalBonus, "c", 0, "旧") << "历史奖励";
        QTest::newRow("paper") << event(Kind::historicalPaper, "e", 3, "旧") << "历史奖励";
        QTest::newRow("correction") << event(Kind::historicalCorrection, "k", 3, "旧") << "历史奖励";
        // Only the prefix with its blank is exchanged, as the next row, without the blank, stays
        // as written.
        QTest::newRow("order of an earlier version") << event(Kind::order, "o", -30, "申请 拼图") << "兑换 拼图";
        QTest::newRow("order note without the blank") << event(Kind::order, "o", -30, "申请拼图") << "申请拼图";
        QTest::newRow("order of this version") << event(Kind::order, "o", -30, "兑换 拼图") << "兑换 拼图";
        // The id beginning with "clock:" selects the fixed text, and the stored note is ignored.
        // The other security entry shows its own note.
        QTest::newRow("clock freeze") << event(Kind::security, "clock:2024-03-13", 0, "别的说明")
                                      << "设备时间异常，今天暂停发放学习心愿券";
        QTest::newRow("other security entry") << event(Kind::security, "wallet_check:1", 0, "账本核对")
                                              << "账本核对";
        QTest::newRow("plain note") << event(Kind::typing, "typing_round:A", 3, "指法训练") << "指法训练";
    }

    void displayNote()
    {
        QFETCH(WalletEvent, event);
        QFETCH(QString, text);
        QCOMPARE(event.displayNote(), text);
    }

    // A family day lasts from one local midnight to the next, so it is not always 86400 seconds:
    // 23 hours are 82800 and 25 hours are 90000.
    void freeVideoUsageOfTheFamilyDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("localTime");
        QTest::addColumn<QString>("dayStartUTC");
        QTest::addColumn<double>("duration");
        QTest::newRow("Shanghai") << "Asia/Shanghai" << "2024-03-10T00:30:00" << "2024-03-09T16:00:00Z" << 86400.0;
        QTest::newRow("clocks go forward") << "Europe/Berlin" << "2024-03-31T12:00:00" << "2024-03-30T23:00:00Z"
                                           << 82800.0;
        QTest::newRow("clocks go back") << "Europe/Berlin" << "2024-10-27T12:00:00" << "2024-10-26T22:00:00Z"
                                        << 90000.0;
        // At midnight the clocks jump to 01:00, so the day begins there, at 03:00 UTC, and has 23
        // hours.
        QTest::newRow("midnight skipped") << "America/Sao_Paulo" << "2018-11-04T12:00:00" << "2018-11-04T03:00:00Z"
                                          << 82800.0;
    }

    void freeVideoUsageOfTheFamilyDay()
    {
        QFETCH(QString, zone);
        QFETCH(QString, localTime);
        QFETCH(QString, dayStartUTC);
        QFETCH(double, duration);
        RewardRules rules = shanghaiRules();
        rules.zone = zone;
        // Text without an offset is read as the machine's local time. Setting the zone afterwards
        // keeps the clock reading and changes the instant, so the case does not depend on where
        // the test runs.
        QDateTime local = QDateTime::fromString(localTime, Qt::ISODate);
        local.setTimeZone(QTimeZone(zone.toUtf8()));
        const Date date = Date::fromDateTime(local);
        // The zone must already be set in the rules, because this text is the key under which the
        // playback rows are stored.
        const QString day = rules.familyDay(date);
        LedgerStore ledger;
        ledger.write([&](Database &database) {
            // No columns are named, so the three values must follow the table's own order.
            const QString sql = QStringLiteral("INSERT INTO freeVideoPlayback VALUES (?,?,?)");
            database.execute(sql, {day, "S1", 120000});
            database.execute(sql, {day, "S2", 30500});
            database.execute(sql, {QStringLiteral("1999-01-01"), "S3", 99999});
        });

        const FreeVideoUsage usage = ledger.store().freeVideoUsage(rules, date);
        QCOMPARE(usage.familyDay.start, Date::fromDateTime(QDateTime::fromString(dayStartUTC, Qt::ISODate)));
        QCOMPARE(usage.familyDay.duration, duration);
        // 120000 + 30500 from two videos of the day; the 99999 filed under 1999 must stay out.
        QCOMPARE(usage.watchedMilliseconds, 150500);
        QCOMPARE(usage.limitMinutes, 60);
    }

    // A day without playback rows reports 0 watched, and the limit set in the rules replaces the
    // 60 minutes seen above.
    void freeVideoUsageWithoutPlaybackAndWithTheFamilysLimit()
    {
        LedgerStore ledger;
        RewardRules rules = shanghaiRules();
        rules.setFreeVideoLimit(45);
        const FreeVideoUsage usage = ledger.store().freeVideoUsage(rules, wednesdayMorning);
        QCOMPARE(usage.watchedMilliseconds, 0);
        QCOMPARE(usage.limitMinutes, 45);
        QCOMPARE(usage.familyDay.start, shanghai("2024-03-13T00:00:00"));
    }
};

// The .moc file is included at the end because a Q_OBJECT class defined in a .cpp file needs its
// generated code compiled after the class itself.
KIVORA_REGISTER_TEST(WalletTotalsTest)
#include "WalletTotalsTest.moc"
