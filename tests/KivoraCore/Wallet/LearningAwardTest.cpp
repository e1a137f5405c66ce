/*
 * Checks the tickets granted for learning: daily caps, ids that pay once, notes, refusals, frozen
 * days and rows that fail their check. A test sets the rules of a LedgerStore, appends earlier
 * events where it needs them, and calls grant(), which returns the amount granted. Amount and
 * stored events are checked together, because an award cut to 0 by a cap or a freeze still leaves
 * an event, while a refused one leaves none. Moments are passed in, so no clock is installed, and
 * awardDate has to lie on awardDay.
 */
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;

/// Tickets already in the ledger before the award: kind, stars and the Shanghai day of March.
struct Earned {
    Kind kind;
    // May be negative, which stands for spending.
    qint64 stars;
    // 10 is the day of the award; 9 and 11 place the event on a neighbouring day.
    int day = 10;
};

const Date awardDate = shanghai("2024-03-10T15:00:00");
const QString awardDay = QStringLiteral("2024-03-10");

// Grants within a write of its own and returns the tickets granted, which may be fewer than
// requested. The start tells when the work began and matters when work runs past midnight.
qint64 grant(LedgerStore &ledger, const QString &id, Kind kind, qint64 requested, Date date = awardDate,
             std::optional<Date> start = std::nullopt)
{
    return ledger.write([&](Database &database) {
        return WalletLedger::grantLearningReward(id, kind, requested, date, start, database);
    });
}

// Looks the award up by id, since earlier events may share the ledger with it. An empty result
// means that no event was written, which differs from an event of 0 stars.
std::optional<WalletEvent> eventWithID(LedgerStore &ledger, const QString &id)
{
    for (const WalletEvent &event : ledger.events()) {
        if (event.id == id)
            return event;
    }
    return std::nullopt;
}

} // namespace

// Lets these types be columns of the data tables.
Q_DECLARE_METATYPE(Earned)
Q_DECLARE_METATYPE(kivora::RewardRules)
Q_DECLARE_METATYPE(std::optional<kivora::Date>)

class LearningAwardTest : public QObject {
    Q_OBJECT

private slots:
    // The default rules cap learning as a whole at 60 and typing with reading at 25; lessons and
    // vocabulary each stop at 20, separately. A grant is the smallest of the request and what is
    // left under the caps that apply to its kind.
    void dailyCaps_data()
    {
        QTest::addColumn<QList<Earned>>("earned");
        QTest::addColumn<RewardRules>("rules");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("granted");
        const RewardRules defaults = shanghaiRules(60, 25, 20);
        // 6 + 4 + 20 + 20 + 8 = 58, which leaves 2 of 60, although typing and reading together
        // stand at just 10 of 25.
        QTest::newRow("learning cap nearly reached")
            << QList<Earned>{{Kind::typing, 6}, {Kind::reading, 4}, {Kind::vocabulary, 20}, {Kind::lesson, 20},
                             {Kind::historicalPaper, 8}}
            << defaults << Kind::typing << qint64(3) << qint64(2);
        // Typing and reading draw on one cap: 15 + 10 = 25 leaves nothing for more reading.
        QTest::newRow("typing cap closes reading")
            << QList<Earned>{{Kind::typing, 15}, {Kind::reading, 10}} << defaults << Kind::reading << qint64(2)
            << qint64(0);
        QTest::newRow("lesson unaffected by typing")
            << QList<Earned>{{Kind::typing, 25}} << defaults << Kind::lesson << qint64(5) << qint64(5);
        QTest::newRow("vocabulary does not count for lessons")
            << QList<Earned>{{Kind::vocabulary, 20}} << defaults << Kind::lesson << qint64(5) << qint64(5);
        QTest::newRow("lesson cap") << QList<Earned>{{Kind::lesson, 18}} << defaults << Kind::lesson << qint64(5)
                                    << qint64(2);
        // 19 of 20 leaves 1. The 20 lesson tickets count towards the 60 for learning but not
        // towards this cap.
        QTest::newRow("vocabulary cap") << QList<Earned>{{Kind::vocabulary, 19}, {Kind::lesson, 20}} << defaults
                                        << Kind::vocabulary << qint64(5) << qint64(1);
        // 59 of 60 leaves 1, while the cap for typing and reading is still untouched.
        QTest::newRow("historical correction counts for learning only")
            << QList<Earned>{{Kind::historicalCorrection, 59}} << defaults << Kind::reading << qint64(3) << qint64(1);
        QTest::newRow("historical bonus and review count for nothing")
            << QList<Earned>{{Kind::historicalBonus, 100}, {Kind::historicalReview, 100}} << defaults << Kind::typing
            << qint64(3) << qint64(3);
        // The spent 10 are not taken off the 24 earned, so 1 is left. Were they netted, 14 of 25
        // would leave room for the full 3, and spending would reopen the cap.
        QTest::newRow("spending and other kinds count for nothing")
            << QList<Earned>{{Kind::gameWin, 50}, {Kind::adjustment, 50}, {Kind::typing, -10}, {Kind::typing, 24}}
            << defaults << Kind::typing << qint64(3) << qint64(1);
        QTest::newRow("other family days count for nothing")
            << QList<Earned>{{Kind::typing, 25, 9}, {Kind::typing, 25, 11}} << defaults << Kind::typing << qint64(3)
            << qint64(3);
        QTest::newRow("request of zero") << QList<Earned>{} << defaults << Kind::typing << qint64(0) << qint64(0);
        // A request below zero is granted as 0, so an award cannot take tickets away.
        QTest::newRow("negative request") << QList<Earned>{} << defaults << Kind::lesson << qint64(-2) << qint64(0);
        // The family's typing cap of 5 less 4 leaves 1, though the learning cap of 10 would leave
        // 6.
        QTest::newRow("family caps") << QList<Earned>{{Kind::typing, 4}} << shanghaiRules(10, 5, 2) << Kind::typing
                                     << qint64(3) << qint64(1);
    }

    void dailyCaps()
    {
        QFETCH(QList<Earned>, earned);
        QFETCH(RewardRules, rules);
        QFETCH(Kind, kind);
        QFETCH(qint64, requested);
        QFETCH(qint64, granted);
        LedgerStore ledger;
        ledger.setRules(rules);
        for (qsizetype i = 0; i < earned.size(); ++i) {
            // Turns the day of March into an offset: 9 gives -86400 seconds, 11 gives +86400. The
            // family day is then worked out from that date by the same rules, so date and day of
            // the event agree.
            const Date date = awardDate.addingSeconds((earned[i].day - 10) * 86400.0);
            ledger.append(ledgerEvent("earlier:" + QString::number(i), earned[i].kind, earned[i].stars, date,
                                      rules.familyDay(date)));
        }
        QCOMPARE(grant(ledger, "award", kind, requested), granted);
        const std::optional<WalletEvent> event = eventWithID(ledger, "award");
        // Also holds for rows that grant 0: the event is written with 0 stars.
        QVERIFY(event);
        QCOMPARE(event->stars, granted);
        QCOMPARE(event->kind, kind);
        QCOMPARE(event->day, awardDay);
    }

    // The id decides, not the day: settling the same round again pays 0, even a day later when the
    // caps are fresh.
    void awardIsGrantedOnceHoweverOftenSettled()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(), 0);
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 5), qint64(5));
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 5), qint64(0));
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 5, awardDate.addingSeconds(86400)), qint64(0));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 1);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox"), 1);
        // The sum shows that the repeats did not raise the stored row either; a count of 1 would
        // not reveal that.
        QCOMPARE(ledger.count("SELECT sum(stars) FROM (SELECT json_extract(data,'$.stars') AS stars FROM rewardEvent)"),
                 5);
    }

    // A typing cap of 0 cuts the award to nothing, but its event is stored. Raising the cap to 25
    // afterwards does not pay the round, because its id is taken.
    void grantOfZeroUsesUpTheID()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(60, 0, 20));
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 3), qint64(0));
        ledger.setRules(shanghaiRules(60, 25, 20));
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 3), qint64(0));
        QCOMPARE(ledger.events().size(), 1);
        QCOMPARE(ledger.events().at(0).stars, 0);
    }

    void eventRecordsTheAward()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(), 0);
        // 23:30 UTC on the 9th is already the 10th in Shanghai.
        const Date lateUtc = Date::fromDateTime(QDateTime(QDate(2024, 3, 9), QTime(23, 30), Qt::UTC));
        grant(ledger, "typing_round:R1", Kind::typing, 3, lateUtc);
        // The event keeps the exact moment, while its day follows the time zone of the rules:
        // 23:30 UTC is 07:30 the next morning in Shanghai. The generation 0 comes from the rules
        // set above.
        const WalletEvent event = ledger.events().at(0);
        QCOMPARE(event, (WalletEvent{"typing_round:R1", Kind::typing, lateUtc, "2024-03-10", 3, 0, "指法训练", 0,
                                     std::nullopt}));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox WHERE id='typing_round:R1'"), 1);
    }

    // The start of the id goes before the kind: "quiz:" gives its own note even for typing, and
    // "content_done:" does so for reading. The other rows take the note of their kind.
    void notes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("note");
        QTest::newRow("quiz of any kind") << "quiz:S:1" << Kind::typing << "想一想";
        QTest::newRow("finished work") << "content_done:W:S" << Kind::reading << "读完整篇";
        QTest::newRow("typing") << "typing_round:R" << Kind::typing << "指法训练";
        QTest::newRow("reading") << "typing_seg:S:2" << Kind::reading << "阅读打字";
        QTest::newRow("lesson") << "lesson_pass:L" << Kind::lesson << "知识小课";
        QTest::newRow("vocabulary") << "vocabulary:batch:3" << Kind::vocabulary << "背单词 · 累计 5 次有效答对";
    }

    void notes()
    {
        QFETCH(QString, id);
        QFETCH(Kind, kind);
        QFETCH(QString, note);
        LedgerStore ledger;
        grant(ledger, id, kind, 1, noonOfMarch(10));
        QCOMPARE(ledger.events().at(0).note, note);
    }

    // Before family rules arrive the award is refused without an event, so its id stays free and
    // the same round pays 3 once generation 1 is set. An event of 0 stars here would have used the
    // id up.
    void familyProfileEarnsNothingBeforeFamilyRules()
    {
        LedgerStore ledger(true);
        ledger.setRules(shanghaiRules(), 0);
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 3), qint64(0));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 0);
        ledger.setRules(shanghaiRules(), 1);
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 3), qint64(3));
        QCOMPARE(ledger.events().at(0).generation, 1);
    }

    // In both cases the id is left unused. A damaged wallet is treated differently for a game win,
    // which is recorded with 0 tickets.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("damaged wallet") << true << Kind::typing;
        QTest::newRow("not a learning kind") << false << Kind::gameWin;
    }

    void refusalsWriteNothing()
    {
        QFETCH(bool, damaged);
        QFETCH(Kind, kind);
        LedgerStore ledger;
        if (damaged) {
            ledger.write([](Database &database) {
                RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
            });
        }
        QCOMPARE(grant(ledger, "new:1", kind, 3), qint64(0));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 0);
    }

    // A day can be frozen in two ways: named by the clockFrozen state, or by a security event that
    // carries the day. The award pays 0 if either applies to the day of the award or to the day
    // the work began.
    void frozenDays_data()
    {
        QTest::addColumn<QString>("frozenByState");
        QTest::addColumn<QString>("frozenByEvent");
        QTest::addColumn<Date>("date");
        QTest::addColumn<std::optional<Date>>("start");
        QTest::addColumn<qint64>("granted");
        // These two moments lie ten minutes apart across midnight, so the award falls on the 10th
        // while the work began on the 9th.
        const Date justAfterMidnight = shanghai("2024-03-10T00:05:00");
        const Date justBeforeMidnight = shanghai("2024-03-09T23:55:00");
        QTest::newRow("not frozen") << "" << "" << awardDate << std::optional<Date>() << qint64(3);
        QTest::newRow("award day named by the state") << "2024-03-10" << "" << awardDate << std::optional<Date>()
                                                      << qint64(0);
        // The state holds one day and has moved on to the 11th; the event of the 10th keeps that
        // day frozen.
        QTest::newRow("award day with a clock event")
            << "2024-03-11" << "2024-03-10" << awardDate << std::optional<Date>() << qint64(0);
        QTest::newRow("another day frozen") << "2024-03-09" << "2024-03-11" << awardDate << std::optional<Date>()
                                            << qint64(3);
        QTest::newRow("started on a frozen day")
            << "2024-03-09" << "" << justAfterMidnight << std::optional(justBeforeMidnight) << qint64(0);
        QTest::newRow("started on a day frozen by its clock event")
            << "" << "2024-03-09" << justAfterMidnight << std::optional(justBeforeMidnight) << qint64(0);
        // An hour of work within the 10th is not touched by the freeze of the 9th.
        QTest::newRow("started the same day")
            << "2024-03-09" << "" << awardDate << std::optional(shanghai("2024-03-10T14:00:00")) << qint64(3);
    }

    void frozenDays()
    {
        QFETCH(QString, frozenByState);
        QFETCH(QString, frozenByEvent);
        QFETCH(Date, date);
        QFETCH(std::optional<Date>, start);
        QFETCH(qint64, granted);
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        ledger.write([&](Database &database) {
            if (!frozenByState.isEmpty())
                RewardState::writeString(frozenByState, RewardState::Key::clockFrozen, database);
            if (!frozenByEvent.isEmpty()) {
                // The event is dated awardDate in every row, so it is its day, not its moment,
                // that decides which day is frozen.
                WalletLedger::append(
                    ledgerEvent("clock:" + frozenByEvent, Kind::security, 0, awardDate, frozenByEvent), database);
            }
        });
        QCOMPARE(grant(ledger, "typing_round:R1", Kind::typing, 3, date, start), granted);
        const std::optional<WalletEvent> event = eventWithID(ledger, "typing_round:R1");
        // A frozen day does not refuse the award: the event is stored with 0 stars and its usual
        // note, and so uses up the id.
        QVERIFY(event);
        QCOMPARE(event->stars, granted);
        QCOMPARE(event->note, QStringLiteral("指法训练"));
    }

    void failingRowOfTheDayStopsTheAward()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        ledger.append(ledgerEvent("earlier", Kind::typing, 2, awardDate, awardDay));
        // Turns the stored 2 stars of the earlier award into -20 without going through the ledger.
        // Counted as it stands, such a row would distort what is left under the caps, so the grant
        // must throw instead.
        ledger.file().rewriteStoredStars(2, -20);
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, grant(ledger, "typing_round:R1", Kind::typing, 3));
        // The earlier row is still the sole one: the exception left no award behind.
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 1);
    }

    // A round's award and its typingAwards row belong together. Were one kept without the other,
    // the tickets would be paid for a round that is not recorded, or the reverse.
    void awardAndItsRecordAreStoredTogetherOrNotAtAll()
    {
        LedgerStore ledger;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ledger.write([](Database &database) {
            // Calls the ledger directly because grant() opens a write of its own, and here the
            // award has to share one write with the row that follows.
            WalletLedger::grantLearningReward("typing_round:R1", Kind::typing, 3, awardDate, std::nullopt, database);
            database.execute("INSERT INTO typingAwards VALUES ('R1', ?, 3, NULL)", {awardDate});
            // Thrown after both inserts have run, so event, outbox entry and round each have
            // something to undo.
            throw std::runtime_error("the round could not be saved");
        }));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardEvent"), 0);
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox"), 0);
        QCOMPARE(ledger.count("SELECT count(*) FROM typingAwards"), 0);
    }
};

KIVORA_REGISTER_TEST(LearningAwardTest)
#include "LearningAwardTest.moc"
