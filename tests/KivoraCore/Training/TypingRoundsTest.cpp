/*
 * Saves typing rounds into a training database and checks what comes out: the stored round, its
 * ticket award, the wallet event, the streaks and the lessons that open. TypingStore joins a
 * hand-driven clock to a ledger store. A test sets up rules or a fault, calls `save`, moves the
 * clock between saves, and then reads the tables, the wallet events or the loaded progress. Rules
 * and clock must be in place before a save, since the tickets depend on both. The checks of
 * reading permission and of award JSON work on plain values and open no database.
 */
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "tests/support/StandardMetaTypes.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A Wednesday afternoon in the family's zone.
const Date roundTime = shanghai("2024-03-13T15:00:00");

// The default id is made anew on every call, so two calls give two different rounds even with
// equal numbers. A test that saves one round twice must keep the returned value, and one that
// needs a known id passes it in.
RoundResult round(qint64 level, qint64 correct, qint64 attempts, bool eligible = true,
                  const QUuid &id = QUuid::createUuid())
{
    return {id, level, correct, attempts, eligible};
}

/// A round of `level` that passes (100 % accuracy, 60 a minute) or fails (ineligible).
RoundResult judged(qint64 level, bool passes)
{
    // The numbers are the same for both verdicts, so a failing round fails through `eligible`
    // alone. 180 correct of 180 is enough for each lesson: lesson 5 already passes with 120 of 120
    // in ticketsAndVerdict.
    return round(level, 180, 180, passes);
}

/// One training database in the family zone, with the clocks under the test's control.
class TypingStore {
public:
    // The rules are set here so that a test can save at once. A test that needs other values calls
    // `ledger().setRules` again before its first save.
    TypingStore() : m_clock(roundTime.unixSeconds()), m_scope(m_clock) { m_ledger.setRules(shanghaiRules()); }

    TrainingStore &store() { return m_ledger.store(); }
    LedgerStore &ledger() { return m_ledger; }
    ManualClock &clock() { return m_clock; }

    qint64 count(const char *sql) { return m_ledger.count(QString::fromUtf8(sql)); }

    /// Every table a saved round writes to, row counts.
    QList<qint64> footprint()
    {
        // Only rows are counted, so a value changed in place does not show. Where that matters, as
        // when a round is saved twice, the test also checks the values themselves.
        return {count("SELECT count(*) FROM rounds"), count("SELECT count(*) FROM typingAwards"),
                count("SELECT count(*) FROM levels"), count("SELECT count(*) FROM rewardEvent"),
                count("SELECT count(*) FROM rewardOutbox"), count("SELECT count(*) FROM rewardState")};
    }

    std::optional<Row> roundRow(const QUuid &id)
    {
        // The id has to be bound through `uuidText`, because the table holds that upper-case form
        // and a lower-case text would not match it. The result is empty when the round was not
        // stored, which the failure test relies on.
        return store().read([&id](Database &database) {
            return database.fetchOne(QStringLiteral("SELECT * FROM rounds WHERE id=?"), {uuidText(id)});
        });
    }

    qint64 awardedStars(const QUuid &id)
    {
        // Reads the award table and not the ledger. The two are written separately, so
        // ticketsAndVerdict compares both with the expected tickets.
        return store().read([&id](Database &database) {
            return database.fetchScalar<qint64>(QStringLiteral("SELECT stars FROM typingAwards WHERE id=?"),
                                                {uuidText(id)});
        });
    }

    std::optional<WalletEvent> ledgerEventOf(const QUuid &id)
    {
        // The ledger knows a round by the id that WalletEventID derives from it, not by the bare
        // UUID, so the same function must build the id searched for.
        for (const WalletEvent &event : m_ledger.events()) {
            if (event.id == WalletEventID::typingRound(id))
                return event;
        }
        return std::nullopt;
    }

private:
    // The order of these members matters, since C++ builds them from top to bottom and destroys
    // them in reverse. `m_scope` is built from `m_clock` and so must follow it. `m_ledger` comes
    // last, so that the store is created after the clock is in place and is gone before the clock
    // is.
    ManualClock m_clock;
    ScopedClock m_scope;
    LedgerStore m_ledger;
};

/// One save of a sequence: a round of a lesson that passes or not.
struct Step {
    int level;
    bool passes;
};

using Streaks = QMap<int, int>;

} // namespace

// Qt needs these declarations to carry the types through `addColumn` and `QFETCH`, and
// `QList<Step>` works only once Step is known. The macro must stand at global scope, which is why
// the unnamed namespace closes before it and opens again after it.
Q_DECLARE_METATYPE(RoundResult)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(std::optional<kivora::LearningRewards>)

namespace {

// Qt Test runs a slot once for each row that the slot of the same name with `_data` adds. Slots
// that save rounds build their own TypingStore each time, so no streak, cap or clock setting
// passes from one row to the next.
class TypingRoundsTest : public QObject {
    Q_OBJECT

private slots:
    void invalidRoundsStoreNothing_data()
    {
        // Each row breaks one rule and keeps the others. Levels 0 and 6 lie just outside the
        // accepted 1 to 5, and 11 of 10 is just past the limit for correct keystrokes. A round of
        // 0 of 0 is not invalid: ticketsAndVerdict expects it to be stored with 0 tickets.
        QTest::addColumn<RoundResult>("round");
        QTest::newRow("level 0") << round(0, 10, 10);
        QTest::newRow("level 6") << round(6, 10, 10);
        QTest::newRow("more correct than attempts") << round(1, 11, 10);
        QTest::newRow("negative correct") << round(1, -1, 10);
    }

    void invalidRoundsStoreNothing()
    {
        // The fetched variable hides the helper function `round` for the rest of the slot, so the
        // helper cannot be called here.
        QFETCH(RoundResult, round);
        TypingStore typing;
        // Comparing with a snapshot instead of zeros keeps the test independent of rows that the
        // set-up itself writes.
        const QList<qint64> before = typing.footprint();
        QCOMPARE(test::pairingFailureOf([&] { typing.store().save(round); }), QStringLiteral("训练记录无效。"));
        QCOMPARE(typing.footprint(), before);
    }

    void ticketsAndVerdict_data()
    {
        QTest::addColumn<RoundResult>("round");
        QTest::addColumn<std::optional<LearningRewards>>("values");
        QTest::addColumn<qint64>("tickets");
        QTest::addColumn<bool>("passed");
        // An empty optional means the family has chosen no values. A round then brings 3 tickets
        // and its speed 2 more, so a fast and accurate round gets 5. Tickets and verdict are
        // separate: 90 of 100 in lesson 1 earns all 5 and still does not pass.
        const std::optional<LearningRewards> defaults;
        QTest::newRow("90 % at triple speed: round and speed value, no pass")
            << round(1, 90, 100) << defaults << qint64(5) << false;
        QTest::newRow("89 %: nothing") << round(1, 89, 100) << defaults << qint64(0) << false;
        // These two rows enclose the speed limit of lesson 5: 114 keystrokes without a mistake
        // bring 3 tickets and no pass, 120 bring 5 and a pass. The rows with 90 and 89 of 100
        // enclose the accuracy limit in the same way.
        QTest::newRow("lesson 5 below its speed: round value only")
            << round(5, 114, 114) << defaults << qint64(3) << false;
        QTest::newRow("lesson 5 at its speed") << round(5, 120, 120) << defaults << qint64(5) << true;
        QTest::newRow("95 % below the speed of lesson 1") << round(1, 57, 60) << defaults << qint64(3) << false;
        QTest::newRow("ineligible") << round(1, 100, 100, false) << defaults << qint64(0) << false;
        QTest::newRow("no keystrokes") << round(1, 0, 0) << defaults << qint64(0) << false;
        // The family's first two values replace the defaults: 4 for the round and 1 for the speed.
        // So 100 of 100 brings 4 + 1 = 5, and 72 of 72, too slow for lesson 2, brings 4.
        QTest::newRow("the family's values") << round(2, 100, 100) << std::optional(LearningRewards{4, 1, 2, 1, 2, {}})
                                             << qint64(5) << true;
        QTest::newRow("the family's values without speed")
            << round(2, 72, 72) << std::optional(LearningRewards{4, 1, 2, 1, 2, {}}) << qint64(4) << false;
    }

    void ticketsAndVerdict()
    {
        QFETCH(RoundResult, round);
        QFETCH(std::optional<LearningRewards>, values);
        QFETCH(qint64, tickets);
        QFETCH(bool, passed);
        TypingStore typing;
        // This second `setRules` replaces the rules from the TypingStore constructor. It has to
        // come before `save`, which fixes the tickets of the round.
        RewardRules rules = shanghaiRules();
        rules.learningValues = values;
        typing.ledger().setRules(rules);

        typing.store().save(round);

        const std::optional<Row> row = typing.roundRow(round.id);
        QVERIFY(row);
        QCOMPARE(row->integer("level"), round.level);
        QCOMPARE(row->integer("correct"), round.correct);
        QCOMPARE(row->integer("attempts"), round.attempts);
        QCOMPARE(row->boolean("eligible"), round.eligible);
        QCOMPARE(row->boolean("passed"), passed);
        QCOMPARE(row->date("completedAt"), roundTime);
        QCOMPARE(typing.awardedStars(round.id), tickets);
        const std::optional<WalletEvent> event = typing.ledgerEventOf(round.id);
        // The event must exist even when the round earns nothing: a round with 0 tickets still
        // gets a wallet event with 0 stars.
        QVERIFY(event);
        QCOMPARE(event->stars, tickets);
        QCOMPARE(event->kind, WalletEvent::Kind::typing);
        QCOMPARE(event->date, roundTime);
        QCOMPARE(event->day, QStringLiteral("2024-03-13"));
        // `value` gives 0 for a lesson without an entry too, so this line cannot tell a missing
        // streak from a broken one. streakAndClearing compares the whole map and can.
        QCOMPARE(typing.store().load().streaks.value(int(round.level)), passed ? 1 : 0);
    }

    void awardIdIsTheRoundsUpperCaseId()
    {
        TypingStore typing;
        // The id is written in lower case on purpose: both the ledger id and the `rounds` row must
        // show it in upper case. A change of case would give existing rounds a second id, and a
        // repeated save would no longer be recognised.
        const QUuid id = QUuid::fromString(QStringLiteral("6f1c0d2e-3b4a-4c5d-8e9f-0a1b2c3d4e5f"));
        typing.store().save(round(1, 100, 100, true, id));
        QVERIFY(typing.ledgerEventOf(id));
        QCOMPARE(typing.ledgerEventOf(id)->id, QStringLiteral("typing_round:6F1C0D2E-3B4A-4C5D-8E9F-0A1B2C3D4E5F"));
        QCOMPARE(typing.count("SELECT count(*) FROM rounds WHERE id='6F1C0D2E-3B4A-4C5D-8E9F-0A1B2C3D4E5F'"), 1);
    }

    void rulesAndClockStoredAsTextStillGrant()
    {
        TypingStore typing;
        // The first save makes sure that the `policy` and `clock` rows exist before the tool
        // converts them. The count of 2 below proves that both really became text; otherwise the
        // test could succeed without trying anything.
        typing.store().save(judged(1, true));
        // The sqlite3 tool and older writers keep JSON as text.
        const ToolRun run = runTool(QStringLiteral("sqlite3"),
                                    {typing.ledger().file().path(),
                                     "UPDATE rewardState SET data=CAST(data AS TEXT) WHERE key IN ('policy','clock')"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(typing.count("SELECT count(*) FROM rewardState WHERE key IN ('policy','clock') AND typeof(data)='text'"),
                 2);

        typing.clock().advance(60);
        const RoundResult next = judged(1, true);
        typing.store().save(next);
        QCOMPARE(typing.awardedStars(next.id), 5);
        QCOMPARE(typing.store().appliedRules(), shanghaiRules());
    }

    void savingTheSameRoundTwiceChangesNothing()
    {
        TypingStore typing;
        const RoundResult passing = judged(1, true);
        typing.store().save(passing);
        const QList<qint64> once = typing.footprint();
        // A day passes between the saves so that a second write would be visible: `completedAt`
        // would move, and the new day's allowance could grant tickets again. The streak must stay
        // at 1, not rise to 2.
        typing.clock().advance(86400);
        typing.store().save(passing);
        QCOMPARE(typing.footprint(), once);
        QCOMPARE(typing.count("SELECT count(*) FROM rewardEvent WHERE id LIKE 'typing_round:%'"), 1);
        QCOMPARE(typing.roundRow(passing.id)->date("completedAt"), roundTime);
        QCOMPARE(typing.awardedStars(passing.id), 5);
        QCOMPARE(typing.store().load().streaks, (Streaks{{1, 1}}));
    }

    void awardsStayWithinTheDaysCaps()
    {
        TypingStore typing;
        // The cap that takes effect here is 12 tickets. Each round is worth 5, so the first two
        // bring the day to 10, the third gets the remaining 2 and the fourth gets 0. A round is
        // cut to what is left, not refused.
        typing.ledger().setRules(shanghaiRules(60, 12, 20));
        QList<QUuid> rounds;
        for (int i = 0; i < 4; ++i) {
            const RoundResult fast = judged(1, true);
            rounds.append(fast.id);
            typing.store().save(fast);
            // Four steps of 200 seconds end at 15:13:20, so all four rounds fall on the same
            // Shanghai day and share one allowance.
            typing.clock().advance(200);
        }
        QList<qint64> granted;
        for (const QUuid &id : rounds)
            granted.append(typing.awardedStars(id));
        QCOMPARE(granted, (QList<qint64>{5, 5, 2, 0}));
        // The sum is taken from the ledger and not from the award table, which shows that the
        // wallet events were cut as well: 5 + 5 + 2 + 0 = 12.
        QCOMPARE(typing.count("SELECT sum(json_extract(data,'$.stars')) FROM rewardEvent"), 12);
        // The caps count per family day: the next Shanghai day has its allowance again.
        typing.clock().advance(86400);
        const RoundResult nextDay = judged(1, true);
        typing.store().save(nextDay);
        QCOMPARE(typing.awardedStars(nextDay.id), 5);
    }

    void failureAfterTheRoundInsertKeepsNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("award row refused") << QStringLiteral("trigger");
        QTest::newRow("ledger of the day fails its check") << QStringLiteral("tampered ledger");
    }

    void failureAfterTheRoundInsertKeepsNothing()
    {
        QFETCH(QString, fault);
        TypingStore typing;
        if (fault == u"trigger") {
            // The trigger is stored in the database file, so it also acts on the store's own
            // connection. `RAISE(ABORT)` undoes just the refused statement; rows written earlier
            // in the save disappear only if the store rolls back its whole transaction.
            typing.ledger().file().executeOutsideStore(QStringLiteral(
                "CREATE TRIGGER refuseAward BEFORE INSERT ON typingAwards BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        } else {
            // The earlier event carries the same family day as the round about to be saved, so it
            // is among the rows that count for that day. Its data is then changed from 3 to 30
            // stars under the old signature, which no longer fits.
            typing.ledger().append(ledgerEvent(QStringLiteral("typing_round:earlier"), WalletEvent::Kind::typing, 3,
                                               roundTime, QStringLiteral("2024-03-13")));
            typing.ledger().file().rewriteStoredStars(3, 30);
        }
        // The snapshot is taken after the fault is set up, because the earlier event adds ledger
        // rows of its own.
        const QList<qint64> before = typing.footprint();
        const RoundResult passing = judged(1, true);
        QVERIFY_THROWS_EXCEPTION(std::exception, typing.store().save(passing));
        QCOMPARE(typing.footprint(), before);
        QVERIFY(!typing.roundRow(passing.id));
    }

    void streakAndClearing_data()
    {
        // Three passes in a row clear a lesson, and the streak stops at 3. `unlocked` is one more
        // than the highest cleared lesson, at least 1 and at most 5: clearing only lesson 2 opens
        // 3, and clearing 5 leaves it at 5.
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<Streaks>("streaks");
        QTest::addColumn<QList<int>>("cleared");
        QTest::addColumn<int>("unlocked");
        QTest::newRow("nothing yet") << QList<Step>{} << Streaks{} << QList<int>{} << 1;
        // A failed round leaves an entry with streak 0, while a lesson never tried has no entry.
        // The map comparison keeps the two apart.
        QTest::newRow("one failed round") << QList<Step>{{1, false}} << Streaks{{1, 0}} << QList<int>{} << 1;
        QTest::newRow("two passed") << QList<Step>{{1, true}, {1, true}} << Streaks{{1, 2}} << QList<int>{} << 1;
        QTest::newRow("three passed clear the lesson")
            << QList<Step>{{1, true}, {1, true}, {1, true}} << Streaks{{1, 3}} << QList<int>{1} << 2;
        QTest::newRow("a fourth keeps three")
            << QList<Step>{{1, true}, {1, true}, {1, true}, {1, true}} << Streaks{{1, 3}} << QList<int>{1} << 2;
        QTest::newRow("a failure after clearing resets the streak only")
            << QList<Step>{{1, true}, {1, true}, {1, true}, {1, false}} << Streaks{{1, 0}} << QList<int>{1} << 2;
        // The streak runs 1, 2, 0, 1, 2. Four rounds passed in all, yet the lesson is not cleared,
        // because the passes must follow one another.
        QTest::newRow("a failure breaks the run")
            << QList<Step>{{1, true}, {1, true}, {1, false}, {1, true}, {1, true}} << Streaks{{1, 2}} << QList<int>{}
            << 1;
        QTest::newRow("lessons keep their own streaks")
            << QList<Step>{{2, true}, {3, true}, {2, true}, {3, false}, {2, true}} << Streaks{{2, 3}, {3, 0}}
            << QList<int>{2} << 3;
        QTest::newRow("lessons 1 and 2 cleared")
            << QList<Step>{{1, true}, {1, true}, {1, true}, {2, true}, {2, true}, {2, true}}
            << Streaks{{1, 3}, {2, 3}} << QList<int>{1, 2} << 3;
        QTest::newRow("lesson 4 cleared opens the last")
            << QList<Step>{{4, true}, {4, true}, {4, true}} << Streaks{{4, 3}} << QList<int>{4} << 5;
        QTest::newRow("lesson 5 cleared keeps the last open")
            << QList<Step>{{5, true}, {5, true}, {5, true}} << Streaks{{5, 3}} << QList<int>{5} << 5;
    }

    void streakAndClearing()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(Streaks, streaks);
        QFETCH(QList<int>, cleared);
        QFETCH(int, unlocked);
        TypingStore typing;
        for (const Step &step : steps) {
            typing.store().save(judged(step.level, step.passes));
            typing.clock().advance(200);
        }
        const ProgressSnapshot progress = typing.store().load();
        QCOMPARE(progress.streaks, streaks);
        QCOMPARE(progress.unlocked, unlocked);
        QList<int> clearedLevels;
        // The cleared mark is read from the table because it is kept apart from the streak: a
        // failure after clearing sets the streak to 0 but must leave the lesson cleared.
        for (const Row &row : typing.store().read([](Database &database) {
                 return database.fetchAll(QStringLiteral("SELECT level FROM levels WHERE cleared ORDER BY level"));
             }))
            clearedLevels.append(row.get<int>(0));
        QCOMPARE(clearedLevels, cleared);
    }

    void tutorialAndReadingFlags()
    {
        TypingStore typing;
        // A new database loads as a default ProgressSnapshot, so a child without any rounds needs
        // no rows prepared.
        QCOMPARE(typing.store().load(), ProgressSnapshot());
        typing.store().finishTutorial();
        // Both calls are made twice because repeating them must be harmless: the counts at the end
        // expect one row in each table.
        typing.store().finishTutorial();
        ProgressSnapshot progress = typing.store().load();
        QVERIFY(progress.taught);
        QVERIFY(!progress.readingOverride);
        QVERIFY(!progress.canRead());
        typing.store().unlockReading();
        typing.store().unlockReading();
        progress = typing.store().load();
        QVERIFY(progress.readingOverride);
        QVERIFY(progress.canRead());
        QCOMPARE(typing.count("SELECT count(*) FROM tutorial"), 1);
        QCOMPARE(typing.count("SELECT count(*) FROM readingAccess"), 1);
    }

    void canReadWithTheFamilysChoice_data()
    {
        QTest::addColumn<int>("unlocked");
        QTest::addColumn<bool>("readingOverride");
        QTest::addColumn<std::optional<bool>>("familyChoice");
        QTest::addColumn<bool>("canRead");
        // The rows fix the order of precedence. An open lesson 5 allows reading whatever else is
        // set; below that the family's choice decides, and the override counts only when the
        // family has made none. So lesson 4 with the override and a family "no" gives false.
        QTest::newRow("no choice, no override") << 4 << false << std::optional<bool>() << false;
        QTest::newRow("no choice, override") << 4 << true << std::optional<bool>() << true;
        QTest::newRow("family says yes") << 1 << false << std::optional(true) << true;
        QTest::newRow("family says no over the override") << 4 << true << std::optional(false) << false;
        QTest::newRow("lesson 5 open whatever the family says") << 5 << false << std::optional(false) << true;
    }

    void canReadWithTheFamilysChoice()
    {
        QFETCH(int, unlocked);
        QFETCH(bool, readingOverride);
        QFETCH(std::optional<bool>, familyChoice);
        QFETCH(bool, canRead);
        ProgressSnapshot progress;
        progress.unlocked = unlocked;
        progress.readingOverride = readingOverride;
        LearningSettings settings;
        settings.readingUnlocked = familyChoice;
        QCOMPARE(progress.canRead(settings), canRead);
    }

    void awardsInDateOrder()
    {
        TypingStore typing;
        const RoundResult first = round(1, 90, 100);
        const RoundResult second = round(1, 50, 100);
        typing.store().save(first);
        typing.clock().advance(300);
        typing.store().save(second);
        // This award is inserted last but dated 60 seconds before the first round, so it comes
        // first only if `awards` sorts by date and not by insertion. The statement names no
        // columns: its values must follow the table's order of id, date, stars and passage.
        typing.store().queue().write([](Database &database) {
            database.execute(QStringLiteral("INSERT INTO typingAwards VALUES (?,?,?,?)"),
                             {"SESSION:2", roundTime.addingSeconds(-60), 2, "小马过河"});
        });
        const QList<TypingAward> awards = typing.store().awards();
        QCOMPARE(awards, (QList<TypingAward>{{"SESSION:2", roundTime.addingSeconds(-60), 2, QStringLiteral("小马过河")},
                                             {uuidText(first.id), roundTime, 5, std::nullopt},
                                             {uuidText(second.id), roundTime.addingSeconds(300), 0,
                                              std::nullopt}}));
    }

    void typingAwardJson()
    {
        // The half second in the date checks that the JSON keeps fractions of a second; rounding
        // would make the comparison after reading back fail.
        const TypingAward section{"S:1", Date(731000000.5), 2, QStringLiteral("小马过河")};
        const QJsonObject json = section.toJson().toObject();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and says
        // nothing about the order of the fields.
        QCOMPARE(json.keys(), (QStringList{"date", "id", "passage", "stars"}));
        QCOMPARE(TypingAward::fromJson(json), section);
        const TypingAward typingRound{"R", Date(731000000), 0, std::nullopt};
        // An award without a passage leaves the key out instead of writing null, and reading must
        // turn the missing key back into an empty optional.
        QVERIFY(!typingRound.toJson().toObject().contains("passage"));
        QCOMPARE(TypingAward::fromJson(typingRound.toJson()), typingRound);
    }

    void frozenDayStoresTheRoundWithoutTickets()
    {
        TypingStore typing;
        // This round is saved before the clock moves so that the store has a later time to compare
        // with. An hour back from 15:00 is still 13 March, so it is the step backwards, not a
        // change of day, that stops the tickets.
        const RoundResult before = judged(1, true);
        typing.store().save(before);
        // The wall clock goes back an hour while the machine keeps running.
        typing.clock().setWallTime(typing.clock().wallTime() - 3600);
        const RoundResult after = judged(1, true);
        typing.store().save(after);
        QCOMPARE(typing.awardedStars(before.id), 5);
        QCOMPARE(typing.awardedStars(after.id), 0);
        QVERIFY(typing.roundRow(after.id));
        // Only the tickets are withheld. The second round still counts as passed, so the streak
        // reaches 2.
        QCOMPARE(typing.store().load().streaks, (Streaks{{1, 2}}));
    }
};

} // namespace

KIVORA_REGISTER_TEST(TypingRoundsTest)
#include "TypingRoundsTest.moc"
