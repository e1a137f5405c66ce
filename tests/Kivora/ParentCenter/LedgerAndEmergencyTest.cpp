/*
 * Checks that what a parent does to a child's ticket wallet ends up as ledger entries, and that a
 * ledger failing its check is withheld, restored or refused. The panel and the history are built
 * on one ChildSession and reach the same stores through it, so what the panel books is what the
 * history reads back. A child is chosen with setProfileIDText() before entries are booked or
 * listed. The history reads asynchronously, so the tests wait for it with QTRY_VERIFY, while the
 * panel's state is compared straight after each call.
 */
#include "Kivora/ParentCenter/LocalFamilyPanel.h"
#include "Kivora/ParentCenter/ParentWalletHistory.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Qt Test runs the private slots as tests, except init(), cleanup() and the _data slots. The first
// two go around each test and each data row, so no test counts another's bookings.
class LedgerAndEmergencyTest : public QObject {
    Q_OBJECT

private slots:
    void init() { prepareCentreData(); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    // Six entries come from six steps: +7, -3, today's pause, its resumption, the continuous pause
    // and the end of viewing. The last four carry no tickets, so the balance is 7 - 3 = 4.
    void emergencyActionsLandInTheSignedLedgerListedByDay()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        LocalFamilyPanel panel(session);
        panel.setProfileIDText(uuidText(xiaohong));
        QVERIFY(panel.hasReport());

        panel.setAmount(7);
        panel.setReason(QStringLiteral("主动整理书桌"));
        panel.book();
        // A successful booking clears the reason but keeps the amount, so the next one needs a new
        // reason.
        QCOMPARE(panel.reason(), QString());
        QCOMPARE(panel.amount(), 7);
        panel.setAmount(-3);
        panel.setReason(QStringLiteral("超时"));
        panel.book();
        panel.toggleTodayPause();
        QVERIFY(panel.pausedToday());
        panel.setContinuousPause(true);
        QVERIFY(panel.paused());
        QVERIFY(!panel.pausedToday()); // the continuous pause first resumes today's
        panel.endViewing();
        QCOMPARE(panel.message(), QString());
        QCOMPARE(panel.balanceLine(), QStringLiteral("心愿券余额 4 张 · 今日学习获得 0 张"));
        QCOMPARE(panel.todayEntries().size(), 6);
        QVERIFY(panel.todayEntries().constLast().endsWith(QStringLiteral(" · 7 张心愿券")));

        // Every entry is signed: the ledger passes its check and the wallet reads it back.
        QVERIFY(session.catalog()->store(xiaohong)->isLocalWalletIntact());
        // The report lists events oldest first and the history newest first, so the report's last
        // event is compared with the history's top row.
        const RewardReport report = session.catalog()->store(xiaohong)->rewardReport();
        QCOMPARE(report.events.size(), 6);

        ParentWalletHistory history(session, log);
        QAbstractItemModelTester tester(&history);
        history.setProfileIDText(uuidText(xiaohong));
        QTRY_VERIFY(history.loaded());
        QCOMPARE(history.count(), 6);
        const QStringList stars = columnOf(history, ParentWalletHistory::StarsRole);
        QCOMPARE(stars.constLast(), QStringLiteral("+7 张"));
        QVERIFY(stars.contains(QStringLiteral("-3 张")));
        QCOMPARE(stars.count(QStringLiteral("+0 张")), 4);
        QCOMPARE(columnOf(history, ParentWalletHistory::NoteRole).constFirst(),
                 report.events.constLast().displayNote());

        // One family day at a time: today lists them, the day before nothing.
        history.setDate(QDateTime::currentDateTime());
        history.setAllDates(false);
        QTRY_VERIFY(history.loaded());
        QCOMPARE(history.count(), 6);
        // QTRY_VERIFY returns at once when its condition already holds, so the count of 0 relies
        // on setDate() making loaded() false before it returns. Otherwise today's six rows would
        // still be counted.
        history.setDate(QDateTime::currentDateTime().addDays(-1));
        QTRY_VERIFY(history.loaded());
        QCOMPARE(history.count(), 0);
        QCOMPARE(history.problem(), QString());
    }

    // Five calls on the signed-in child's panel give three signals: resuming today and lifting the
    // continuous pause send none.
    void pausesAndEndsStopOnlyTheSignedInChildsViewing()
    {
        ChildSession session(false);
        QCOMPARE(testing::failureOf(session.signIn(xiaohong, QString(), QStringLiteral("点选免 PIN 档案"))),
                 QString());
        LocalFamilyPanel signedIn(session);
        signedIn.setProfileIDText(uuidText(xiaohong));
        QSignalSpy stopped(&signedIn, &LocalFamilyPanel::viewingStopped);

        signedIn.endViewing();
        signedIn.toggleTodayPause();
        signedIn.toggleTodayPause(); // resuming stops nothing
        signedIn.setContinuousPause(true);
        signedIn.setContinuousPause(false);
        QStringList messages;
        for (const QList<QVariant> &signal : stopped)
            messages.append(signal.constFirst().toString());
        QCOMPARE(messages, (QStringList{QStringLiteral("家长结束了本次观看"), QStringLiteral("家长暂停了今天的观看"),
                                        QStringLiteral("家长已持续暂停观看")}));

        // 小明 is not signed in. His end of viewing and his pause are still booked, as two events,
        // but send no signal.
        LocalFamilyPanel other(session);
        other.setProfileIDText(uuidText(xiaoming));
        QSignalSpy otherStopped(&other, &LocalFamilyPanel::viewingStopped);
        other.endViewing();
        other.toggleTodayPause();
        QCOMPARE(otherStopped.size(), 0);
        QCOMPARE(session.catalog()->store(xiaoming)->rewardReport().events.size(), 2);
    }

    // The player the page hands in closes its tabs when the signed-in child's viewing stops,
    // and only then.
    void stoppingTheSignedInChildsViewingClosesTheGivenPlayersTabs()
    {
        ChildSession session(false);
        QCOMPARE(testing::failureOf(session.signIn(xiaohong, QString(), QStringLiteral("点选免 PIN 档案"))),
                 QString());
        // Declared before the panels, so it is destroyed after them and the pointer they are given
        // stays valid as long as they live.
        RewardPlayer player;
        QSignalSpy closed(&player, &RewardPlayer::libraryTabsClosed);
        LocalFamilyPanel other(session);
        other.setRewardPlayer(&player);
        other.setProfileIDText(uuidText(xiaoming));
        other.endViewing();
        QCOMPARE(closed.size(), 0);

        LocalFamilyPanel signedIn(session);
        signedIn.setRewardPlayer(&player);
        signedIn.setProfileIDText(uuidText(xiaohong));
        signedIn.endViewing();
        signedIn.setContinuousPause(true);
        QCOMPARE(closed.size(), 2);
    }

    void bookingNeedsAnAmountAndAReason_data()
    {
        QTest::addColumn<int>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("bookable");
        QTest::newRow("reward with reason") << 5 << QStringLiteral("认真") << true;
        QTest::newRow("deduction with reason") << -100 << QStringLiteral("超时") << true;
        QTest::newRow("zero") << 0 << QStringLiteral("认真") << false;
        QTest::newRow("spaces only") << 5 << QStringLiteral("  \t") << false;
        // The panel lets a lone line break through although the wallet refuses it;
        // refusedBookingShowsTheWalletsSentence() covers that second step.
        QTest::newRow("a line break counts") << 5 << QStringLiteral("\n") << true;
    }

    void bookingNeedsAnAmountAndAReason()
    {
        QFETCH(int, amount);
        QFETCH(QString, reason);
        QFETCH(bool, bookable);
        ChildSession session(false);
        // No child is chosen, so canBook() is judged here on the amount and the reason alone.
        LocalFamilyPanel panel(session);
        panel.setAmount(amount);
        panel.setReason(reason);
        QCOMPARE(panel.canBook(), bookable);
    }

    // setAmount() clamps to -100..100 instead of ignoring the call: 250 becomes 100 and -250
    // becomes -100. A fresh panel starts at 5.
    void amountStaysWithinTheStepper()
    {
        ChildSession session(false);
        LocalFamilyPanel panel(session);
        QCOMPARE(panel.amount(), 5);
        panel.setAmount(250);
        QCOMPARE(panel.amount(), 100);
        panel.setAmount(-250);
        QCOMPARE(panel.amount(), -100);
    }

    void refusedBookingShowsTheWalletsSentence()
    {
        ChildSession session(false);
        LocalFamilyPanel panel(session);
        panel.setProfileIDText(uuidText(xiaoming));
        // The amount stays at its starting 5, so the reason is what gets refused: a lone line
        // break passes canBook() but not the wallet.
        panel.setReason(QStringLiteral("\n"));
        panel.book();
        QCOMPARE(panel.message(), QStringLiteral("请填写有效的心愿券张数和奖惩原因。"));
        // Unlike a successful booking, a refused one keeps the reason, and it writes no event.
        QCOMPARE(panel.reason(), QStringLiteral("\n"));
        QVERIFY(session.catalog()->store(xiaoming)->rewardReport().events.isEmpty());
    }

    void damagedLedgerIsRestoredFromTheLedgerView()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        // The row is signed with 3 tickets, then each 3 in its stored data is turned into a 9, so
        // the data no longer matches what was signed.
        tamperWithLedger(session, xiaoming);

        ParentWalletHistory history(session, log);
        history.setProfileIDText(uuidText(xiaoming));
        // Waits for the end of the read and not for loaded(), which stays false when the ledger
        // fails its check.
        QTRY_VERIFY(!history.loading());
        QVERIFY(history.offersRestore());
        QCOMPARE(history.problem(), QString());
        QVERIFY(!history.loaded());
        QVERIFY(session.damagedWallets().contains(xiaoming));
        // One day at a time the banner stays.
        history.setAllDates(false);
        QTRY_VERIFY(!history.loading());
        QVERIFY(history.offersRestore());
        QCOMPARE(history.problem(), QString());

        // The emergency panel sees the same damage and shows no balance.
        LocalFamilyPanel panel(session);
        panel.setProfileIDText(uuidText(xiaoming));
        QVERIFY(!panel.hasReport());
        QCOMPARE(panel.message(), QStringLiteral("心愿券账本校验失败，请家长核对账本。"));

        // Restoring takes the history, set to one day above, back to all dates before the call
        // returns, so the repaired row of 10 March 2024 is listed too.
        history.restoreLedger();
        QVERIFY(history.allDates());
        QTRY_VERIFY(history.loaded());
        QVERIFY(!history.offersRestore());
        QVERIFY(!session.damagedWallets().contains(xiaoming));
        const QStringList notes = columnOf(history, ParentWalletHistory::NoteRole);
        // The altered row is repaired from its signed content, and the restore books itself.
        QCOMPARE(notes.size(), 2);
        QVERIFY2(notes.constFirst().contains(QStringLiteral("家长在本机恢复账本，修复 1 条，隔离 0 条。")),
                 qPrintable(notes.join('|')));
        // The oldest row has its signed 3 tickets again, not the altered 9.
        QCOMPARE(columnOf(history, ParentWalletHistory::StarsRole).constLast(), QStringLiteral("+3 张"));
        const QJsonObject line = centreJournal().constLast();
        QCOMPARE(line.value("actor").toString(), QStringLiteral("家长"));
        QCOMPARE(line.value("action").toString(), QStringLiteral("恢复本机心愿券账本"));
        QCOMPARE(line.value("loggedModule").toString(), QStringLiteral("management"));
        QCOMPARE(line.value("profileID").toString(), uuidText(xiaoming));

        panel.reload();
        QVERIFY(panel.hasReport());
    }

    // A household child's ledger fails the same check, but the failure is told by problem() and no
    // restore is offered. Calling restoreLedger() all the same gives a refusal.
    void householdLedgerThatFailsOffersNoRestore()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        tamperWithLedger(session, householdChild);
        ParentWalletHistory history(session, log);
        history.setProfileIDText(uuidText(householdChild));
        QTRY_VERIFY(!history.loading());
        QCOMPARE(history.problem(), QStringLiteral("心愿券账本校验失败，请家长核对账本。"));
        QVERIFY(!history.offersRestore());

        history.restoreLedger();
        QCOMPARE(history.problem(), QStringLiteral("只能恢复这台电脑上的独立孩子账本。"));
        QVERIFY(!history.loaded());
        // The empty check comes first because constLast() must not be called on an empty list.
        QVERIFY(centreJournal().isEmpty() || centreJournal().constLast().value("action") != "恢复本机心愿券账本");
    }

    // Both entries carry the same moment, so time cannot order them; the one appended later comes
    // first.
    void entriesOfOneMomentListTheLaterBookingFirst()
    {
        ChildSession session(false);
        MacActivityLog log(UserDefaults::standard());
        const Date moment = Date::now();
        const QString day = RewardRules().familyDay(moment);
        session.catalog()->store(xiaoming)->queue().write([&](Database &database) {
            WalletLedger::append(testing::ledgerEvent("first", WalletEvent::Kind::typing, 3, moment, day), database);
            // No tickets but -60 seconds: the star text still reads +0. The first entry is given
            // no seconds and has an empty seconds text.
            WalletLedger::append(testing::ledgerEvent("second", WalletEvent::Kind::typing, 0, moment, day, -60),
                                 database);
        });
        ParentWalletHistory history(session, log);
        history.setProfileIDText(uuidText(xiaoming));
        QTRY_VERIFY(history.loaded());
        QCOMPARE(columnOf(history, ParentWalletHistory::EntryIDRole), (QStringList{"second", "first"}));
        QCOMPARE(columnOf(history, ParentWalletHistory::StarsRole), (QStringList{"+0 张", "+3 张"}));
        QCOMPARE(columnOf(history, ParentWalletHistory::SecondsRole),
                 (QStringList{QStringLiteral("观看时长 -60 秒"), QString()}));
        QVERIFY(history.data(history.index(0), ParentWalletHistory::TimeRole)
                    .toString()
                    .endsWith(QStringLiteral(" · 记账日 ") + day));
    }
};

// The .moc include below holds the meta-object code of the Q_OBJECT class above. A class defined
// in a .cpp file needs it there, or the program does not link.
KIVORA_REGISTER_TEST(LedgerAndEmergencyTest)
#include "LedgerAndEmergencyTest.moc"
