/*
 * Checks how a trainer opens, reads and writes its training store, and what it keeps when the
 * database fails. Most tests change the database file behind the trainer's back, by dropping a
 * table or rewriting rows, then call the trainer again and compare its state with the store. A
 * failure should leave the trainer where the learner can retry, and the retry should succeed once
 * the table or value is restored. Error reports are caught by a recording client installed through
 * the shared diagnostics pointer, which lasts as long as its holder.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Trainer/TrainerStoreReads.h"
#include "KivoraPlatform/CrashReporting/CrashReportingClient.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraCore/Trainer/TrainerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Page = Trainer::Page;

/// A crash-reporting client that runs and keeps what it was handed.
class RecordingClient : public CrashReportingClient {
public:
    void start(const Configure &) override { running = true; }
    bool isRunning() const override { return running; }
    void captureError(const QString &domain, qint64 code) override { sent.append(domain + u':' + QString::number(code)); }
    void close() override { running = false; }

    // Starts as true, so the client counts as running without a call to start.
    bool running = true;
    QStringList sent;
};

/// What the crash-reporting client was handed while a test ran, through the shared switch.
class SentReports {
public:
    // The constructor body runs after the members below are built, and the destructor body before
    // they are destroyed, so the shared pointer never refers to a dead object. Tests declare this
    // before the trainer, so it also outlives the trainer.
    SentReports() { MacDiagnostics::setShared(&diagnostics); }
    ~SentReports() { MacDiagnostics::setShared(nullptr); }

    QTemporaryDir folder;
    // Declaration order matters from here: the defaults need the folder, and the diagnostics need
    // both the defaults and the client.
    UserDefaults defaults{folder.filePath(QStringLiteral("preferences.json"))};
    RecordingClient client;
    MacDiagnostics diagnostics{defaults, client};
    const QStringList &sent = client.sent;
};

/// A stored round of `level`: 120 correct keystrokes (40 a minute) pass every level;
/// a round with a long pause passes none.
RoundResult storedRound(int level, bool passed)
{
    // A failed round has 60 right keys out of 120, which is 20 a minute over 3 minutes, and
    // carries false as its last value.
    return {QUuid::createUuid(), level, passed ? 120 : 60, 120, passed};
}

} // namespace

class TrainerStoreTest : public QObject {
    Q_OBJECT

private slots:
    void openingMovesToTheUnlockedLevel()
    {
        TrainerFixture fixture;
        fixture.openedStore();
        // The rows are written past the store, so the trainer learns of them only by opening it
        // again. Levels 1 and 2 then count as cleared, while level 3 is unlocked but not cleared.
        fixture.file.executeOutsideStore(QStringLiteral("INSERT INTO levels VALUES (1,3,1),(2,3,1)"));
        fixture.trainer.openStore();
        QCOMPARE(fixture.trainer.progress().unlocked, 3);
        QCOMPARE(fixture.trainer.level(), 3);
        QVERIFY(fixture.trainer.hasCleared(2));
        QVERIFY(!fixture.trainer.hasCleared(3));
        QVERIFY(!fixture.trainer.hasCleared(5));
        QCOMPARE(fixture.trainer.reading().store(), fixture.trainer.store());

        // Opening again moves the learner back up from a lower level chosen by hand.
        fixture.trainer.setLevel(1);
        fixture.trainer.openStore();
        QCOMPARE(fixture.trainer.level(), 3);
    }

    // Qt Test runs this slot first because of its _data suffix and then calls finalLessonCleared
    // once for each row.
    void finalLessonCleared_data()
    {
        QTest::addColumn<QString>("rounds"); // level and P (passed) or F, in stored order
        QTest::addColumn<bool>("cleared");

        QTest::newRow("streak of three") << "5P 5P 5P" << true;
        QTest::newRow("three in a row earlier, streak now 0") << "5P 5P 5F 5P 5P 5P 5F" << true;
        // Only the level 5 rounds count, here P P P F, so the level 4 rounds between them do not
        // break the run.
        QTest::newRow("other levels between them") << "5P 4P 5P 4F 5P 5F" << true;
        // The runs are two and two, split by the failed round, so four passes are not enough.
        QTest::newRow("never three in a row") << "5P 5P 5F 5P 5P" << false;
        QTest::newRow("only other levels") << "4P 4P 4P" << false;
    }

    void finalLessonCleared()
    {
        QFETCH(QString, rounds);
        QFETCH(bool, cleared);

        TrainerFixture fixture;
        const std::shared_ptr<TrainingStore> store = fixture.openedStore();
        // "5F" becomes level 5, not passed. Only the first character is read as the level, so
        // levels must be single digits.
        for (const QString &round : rounds.split(u' '))
            store->save(storedRound(round.left(1).toInt(), round.endsWith(u'P')));
        fixture.trainer.openStore();
        QCOMPARE(fixture.trainer.clearedFinalLesson(), cleared);
        QCOMPARE(fixture.trainer.hasCleared(5), cleared);
    }

    void failingProfileStoreIsReportedOnce()
    {
        SentReports reports;
        Trainer trainer([]() -> std::shared_ptr<TrainingStore> { throw PairingFailure(QStringLiteral("孩子档案不存在。")); },
                        [] { return true; });
        trainer.openStore();
        QCOMPARE(trainer.error(), QStringLiteral("孩子档案不存在。"));
        QVERIFY(!trainer.store());
        // Clearing the error shows that openCourse tries the store again and sets the message
        // anew. The page stays on today, and the second failure adds no report.
        trainer.setError(std::nullopt);
        trainer.openCourse(false);
        QCOMPARE(trainer.error(), QStringLiteral("孩子档案不存在。"));
        QCOMPARE(trainer.page(), Page::today);
        QCOMPARE(reports.sent, QStringList{QStringLiteral("TrainingStoreOpenFailure:1")});
    }

    void unsavedResultStaysOnResultAndRetries()
    {
        SentReports reports;
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        const QString awardsTable = QStringLiteral(
            "CREATE TABLE typingAwards (id TEXT PRIMARY KEY, date DATETIME NOT NULL, stars INTEGER NOT NULL, passage TEXT)");
        // The table goes only after practice is reached, so the failure hits the saving of the
        // round.
        fixture.file.executeOutsideStore(QStringLiteral("DROP TABLE typingAwards"));

        fixture.typeRoundToTheEnd();
        QCOMPARE(trainer.page(), Page::result);
        QVERIFY(trainer.error());
        QCOMPARE(reports.sent, QStringList{QStringLiteral("TrainingResultSaveFailure:1")});
        // A failed save must leave no round behind without its award, or the retry could meet a
        // half-saved result.
        QVERIFY(TrainerStoreReads::storedRounds(*trainer.store()).isEmpty());

        fixture.file.executeOutsideStore(awardsTable);
        trainer.setError(std::nullopt);
        trainer.saveResult();
        QVERIFY(!trainer.error());
        QCOMPARE(TrainerStoreReads::storedRounds(*trainer.store()).size(), 1);
        // These streaks are looked up by level number, unlike the zero-based list from
        // Trainer::streaks.
        QCOMPARE(trainer.progress().streaks.value(1), 1);
        QCOMPARE(reports.sent.size(), 1);
    }

    void unrecordedTutorialStaysOnItsLastKey()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        trainer.openCourse(false);
        fixture.file.executeOutsideStore(QStringLiteral("DROP TABLE tutorial"));
        for (int key = 0; key < 15; ++key)
            fixture.typeExpected();
        QVERIFY(trainer.error());
        QCOMPARE(trainer.page(), Page::tutorial);
        // The index is zero-based, so 14 is the last of the 15 keys. Staying there lets the
        // learner repeat that one key to retry the write.
        QCOMPARE(trainer.index(), 14);
        QVERIFY(!trainer.progress().taught);

        fixture.file.executeOutsideStore(QStringLiteral("CREATE TABLE tutorial (id INTEGER PRIMARY KEY)"));
        fixture.typeExpected();
        QCOMPARE(trainer.page(), Page::introduction);
        // Reads from the database, not from the trainer's memory, to prove that the tutorial was
        // recorded.
        QVERIFY(trainer.store()->load().taught);
    }

    void tutorialWithoutDatabaseIsTaughtInMemory()
    {
        Trainer trainer([]() -> std::shared_ptr<TrainingStore> { throw PairingFailure(QStringLiteral("孩子档案不存在。")); },
                        [] { return true; });
        // The page is set directly because openCourse would stay on today when the store cannot be
        // opened. With no store there is no write to fail, so the last key moves on.
        trainer.setPage(Page::tutorial);
        for (const QString &key : Trainer::tutorialKeys())
            trainer.handleKey(key, false);
        QCOMPARE(trainer.page(), Page::introduction);
        QVERIFY(trainer.progress().taught);
    }

    void refreshNeedsAnOpenDatabase()
    {
        TrainerFixture fixture;
        QSignalSpy reports(&fixture.trainer, &Trainer::walletViewChanged);
        fixture.trainer.refreshRewards();
        QCOMPARE(reports.count(), 0);
        QVERIFY(!fixture.trainer.freeVideoUsage());
        // A refresh must not open the database itself, so the fixture sees no request for a store.
        QCOMPARE(fixture.storeRequests, 0);
    }

    void refreshShowsWalletFiguresAndItsFailures()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        int walletChecks = 0;
        trainer.setLocalWalletCheck([&] { ++walletChecks; });
        fixture.reachPractice();
        fixture.typeRoundToTheEnd();
        trainer.setPage(Page::rewards);

        trainer.refreshRewards();
        QVERIFY(!trainer.overviewError());
        QVERIFY(trainer.walletView());
        QCOMPARE(trainer.walletView()->latestEntries.size(), 1);
        // The single finished round earned 5 stars, which make up the whole balance.
        QCOMPARE(trainer.totals().balance, 5);
        QCOMPARE(trainer.totals().todayEarned, 5);
        QVERIFY(trainer.freeVideoUsage());
        QVERIFY(trainer.pendingOrders().isEmpty());

        // Gift orders waiting to be reported are read only for the rewards page.
        fixture.file.executeOutsideStore(QStringLiteral("INSERT INTO rewardOutbox VALUES ('gift_order:A'),('typing_round:B')"));
        trainer.setPage(Page::today);
        trainer.refreshRewards();
        QVERIFY(trainer.pendingOrders().isEmpty());
        trainer.setPage(Page::rewards);
        trainer.refreshRewards();
        // Only the gift_order entry is picked up; the typing_round entry in the same table is left
        // out.
        QCOMPARE(trainer.pendingOrders(), QSet<QString>{QStringLiteral("gift_order:A")});

        // Changing 5 stored stars to 50 makes the refresh fail. The totals keep the last good
        // balance of 5, and the wallet check has run once although four refreshes have been made.
        fixture.file.rewriteStoredStars(5, 50);
        trainer.refreshRewards();
        QVERIFY(trainer.overviewError());
        QCOMPARE(walletChecks, 1);
        QCOMPARE(trainer.totals().balance, 5);

        // With the stored value restored, a plain refresh is enough to clear the error.
        fixture.file.rewriteStoredStars(50, 5);
        trainer.refreshRewards();
        QVERIFY(!trainer.overviewError());
    }
};

KIVORA_REGISTER_TEST(TrainerStoreTest)
#include "TrainerStoreTest.moc"
