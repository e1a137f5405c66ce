// A household child watching on this computer while the parents change its viewing from
// their own phone (household_peer, a process of its own) on a real cloud folder: the sync
// pass brings the change to the reward player.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QScopeGuard>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

class MacPairingViewingTest : public QObject {
    Q_OBJECT

private slots:
    void aPauseFromTheParentsPhoneStopsViewingWithinOneSyncPass()
    {
        LinkedChild linked;
        PairingHome &home = linked.home;
        TrainingStore &store = linked.store();
        // The pass brings the household's rules to the linked child's database, as the
        // session's household sync does in the program.
        home.syncHousehold = [&](QList<MacAssignment> assignments, QUuid, FamilyStatus,
                                 qint64) -> QCoro::Task<QStringList> {
            for (const MacAssignment &assignment : assignments) {
                if (assignment.child.id != linked.profile.child)
                    continue;
                const HouseholdChild &child = assignment.child;
                store.applyFamilyRules(child.rewardRules.value_or(RewardRules()),
                                       child.commands.value_or(QList<RewardCommand>()), child.generation,
                                       child.revision, Date::now());
            }
            co_return QStringList();
        };
        awaitPass(home.pairing.refresh());
        const RewardRules rules = store.appliedRules();
        QVERIFY(!rules.paused);
        QVERIFY(!rules.allowedSites().isEmpty());
        // A Wednesday afternoon in the family's zone, inside its viewing hours; the clock
        // stands still unless the test moves it.
        ManualClock clock(testing::shanghai("2024-03-13T17:00:00").unixSeconds(), 1000, Clock::system().continuousTime());
        Clock::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { Clock::setCurrent(nullptr); });
        const Date now = Date::now();
        QVERIFY(rules.isViewingTime(now));
        // Ten minutes bought with tickets.
        store.queue().write([&](Database &database) {
            WalletLedger::append(testing::ledgerEvent(QStringLiteral("redeem:5D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A"),
                                                      WalletEvent::Kind::redeem, -10, now, rules.familyDay(now), 600),
                                 database);
        });

        home.player.watches = true;
        home.player.startWatching(linked.profile, RewardSelection::website(rules.allowedSites().first()), &store);
        QTRY_VERIFY_WITH_TIMEOUT(!home.player.checking(), 30'000);
        QVERIFY2(!home.player.resting(), qPrintable(home.player.message()));

        // The parents pause viewing on their phone, which hands the change to the computers.
        home.parents({QStringLiteral("pause-viewing"), linked.profile.name, QStringLiteral("on")});
        home.parents({QStringLiteral("reconcile")});
        QVERIFY(!home.player.resting());
        awaitPass(home.pairing.refresh());
        QVERIFY(store.appliedRules().paused);
        QVERIFY(home.player.resting());
        QCOMPARE(home.player.message(), QStringLiteral("家长暂停了观看"));
        home.player.watches = false;
    }
};

KIVORA_REGISTER_TEST(MacPairingViewingTest)
#include "MacPairingViewingTest.moc"
