// The reward dashboard of a family child, confirming each purchase with the family's rules
// through the pairing, on a real cloud folder and the child's real training database.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "Kivora/App/ProgramRewardDashboard.h"
#include "Kivora/Learning/RewardDashboardModel.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

class MacPairingPurchaseTest : public QObject {
    Q_OBJECT

private slots:
    // The parents reward 小明, add a gift and open viewing all day on their phone. The
    // first confirmation brings all of it from the family's cloud before the exchange runs;
    // the gift order asks for a sync pass so that it travels to the parents soon.
    void aFamilyChildBuysWithTheFamilysRules()
    {
        LinkedChild linked;
        PairingHome &home = linked.home;
        const QString name = linked.profile.name;
        home.parents({QStringLiteral("viewing-hours"), name, QStringLiteral("0"), QStringLiteral("0")});
        home.parents({QStringLiteral("reward"), name, QStringLiteral("30")});
        const QString gift =
            home.parents({QStringLiteral("gift"), name, QStringLiteral("恐龙拼图"), QStringLiteral("10"), QStringLiteral("1")})
                .value(QStringLiteral("gift"));
        home.parents({QStringLiteral("reconcile")});

        TrainingViewState window(home.session, nullptr, home.journal);
        window.setProfileID(uuidText(linked.profile.id));
        window.shown();
        int syncs = 0;
        RewardDashboardModel dashboard(home.session, ProgramRewardDashboard::rulesCheck(home.pairing), nullptr);
        dashboard.setRequestFamilySync([&syncs] { ++syncs; });
        dashboard.setViewState(&window);
        QCOMPARE(window.model()->totals().balance, 0);

        dashboard.pickMinutes(5);
        const QUuid minutes = dashboard.purchase()->requestID;
        dashboard.confirm();
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard.busy(), 30000);
        QCOMPARE(dashboard.message(), QStringLiteral("已兑换 5 分钟观看时长。"));
        QCOMPARE(dashboard.balanceText(), QStringLiteral("25 张"));
        QCOMPARE(dashboard.bankedText(), QStringLiteral("0:05:00"));
        QCOMPARE(syncs, 0);

        dashboard.pickGift(gift);
        QVERIFY(dashboard.hasPurchase());
        const QUuid order = dashboard.purchase()->requestID;
        dashboard.confirm();
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard.busy(), 30000);
        QCOMPARE(dashboard.message(), QStringLiteral("已兑换恐龙拼图，等待家长交付。"));
        QCOMPARE(syncs, 1);

        // Both events are written under the family's generation, read back through the
        // ledger's signature check.
        const RewardReport report = linked.store().rewardReport();
        for (const QString &id : {WalletEventID::redeem(minutes), WalletEventID::giftOrder(order)}) {
            const auto event = std::find_if(report.events.cbegin(), report.events.cend(),
                                            [&id](const WalletEvent &candidate) { return candidate.id == id; });
            QVERIFY2(event != report.events.cend(), qPrintable(id));
            QCOMPARE(event->generation, linked.assignment.child.generation);
        }
        QCOMPARE(report.orders.size(), 1);
        QCOMPARE(dashboard.balanceText(), QStringLiteral("15 张"));
    }
};

KIVORA_REGISTER_TEST(MacPairingPurchaseTest)
#include "MacPairingPurchaseTest.moc"
