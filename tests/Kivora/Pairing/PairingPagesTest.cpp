// The family pairing page, the invitation links pasted into it and the parent centre's
// pairing panel, over the pairing model on a real cloud folder with the parents' side of the
// household in another process.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "Kivora/Pairing/MacPairingViewState.h"
#include "Kivora/Pairing/ParentPairingPanelState.h"
#include "Kivora/ParentCenter/HouseholdAssignments.h"
#include "tests/support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The parents make a household and add this computer; the two invitation links of its
/// device zones, as the parents send them.
QStringList deviceInvitations(PairingHome &home)
{
    home.parents({QStringLiteral("create-household")});
    awaitPass(home.pairing.refresh());
    home.parents({QStringLiteral("add-mac"), home.pairing.deviceCode(), QStringLiteral("书房电脑")});
    const PeerAnswer links =
        home.parents({QStringLiteral("share-device"), home.pairing.installation(), home.computerAccount});
    return {links.value(QStringLiteral("control")), links.value(QStringLiteral("activity"))};
}

} // namespace

class PairingPagesTest : public QObject {
    Q_OBJECT

private slots:
    void textThatIsNoInvitationLinkIsRefusedWithoutAPass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain http") << QStringLiteral("http://www.icloud.com/share/0abc");
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://www.icloud.com/share/0abc");
        QTest::newRow("no host") << QStringLiteral("https:///share/0abc");
        QTest::newRow("no link at all") << QStringLiteral("家长发来的邀请");
        QTest::newRow("only spaces") << QStringLiteral("   ");
    }

    void textThatIsNoInvitationLinkIsRefusedWithoutAPass()
    {
        QFETCH(QString, text);
        PairingHome home;
        home.pairing.setError(QStringLiteral("上一次的错误"));
        QSignalSpy accepting(&home.pairing, &MacPairing::acceptingChanged);
        const qint64 version = home.pairing.version();
        awaitPass(home.pairing.acceptInvitation(text));
        QCOMPARE(home.pairing.errorText(), QStringLiteral("请输入完整的 iCloud 邀请链接。"));
        QCOMPARE(accepting.count(), 0);
        QCOMPARE(home.pairing.version(), version);
        QVERIFY(!home.pairing.showing());
    }

    void unreadableInvitationStillRunsOnePass_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("error");
        QTest::newRow("a link of no invitation") << true << MacPairing::invitationNotFoundText;
        QTest::newRow("the cloud out of reach") << false << MacPairing::invitationUnreachableText;
    }

    // The cloud's own English texts never reach the page: each failure has its sentence.
    void unreadableInvitationStillRunsOnePass()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, error);
        PairingHome home;
        if (!reachable)
            home.faults.failNext(CloudOperation::ShareMetadata, CloudErrorCode::NetworkUnavailable, 1, std::nullopt,
                                 home.computerAccount);
        QSignalSpy accepting(&home.pairing, &MacPairing::acceptingChanged);
        const qint64 version = home.pairing.version();
        awaitPass(home.pairing.acceptInvitation(QStringLiteral("https://www.icloud.com/share/0000000000000000")));
        QCOMPARE(home.pairing.errorText(), error);
        QCOMPARE(home.pairing.version(), version + 1);
        QCOMPARE(accepting.count(), 2);
        QVERIFY(!home.pairing.accepting());
    }

    // The links pasted with spaces before and a line break after join the household; the
    // success clears the error an earlier attempt left, and the pass shows the family.
    void pastedInvitationLinksJoinTheHousehold()
    {
        PairingHome home;
        const QStringList links = deviceInvitations(home);
        QVERIFY(!links.contains(QString()));
        awaitPass(home.pairing.acceptInvitation(QStringLiteral("不是链接")));
        for (const QString &link : links) {
            awaitPass(home.pairing.acceptInvitation(QStringLiteral("  ") + link + QStringLiteral("\n")));
            QCOMPARE(home.pairing.errorText(), QString());
        }
        QVERIFY(home.pairing.showing());
        QVERIFY(!home.pairing.accepting());
        QCOMPARE(home.pairing.assignmentMessageText(), QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。"));

        // A link of another computer's zone is refused by the household's own check.
        PairingHome other;
        const QStringList otherLinks = deviceInvitations(other);
        awaitPass(home.pairing.acceptInvitation(otherLinks.first()));
        QVERIFY(!home.pairing.errorText().isEmpty());
    }

    // Before the first pass: the first status, the installation, the link field; no codes,
    // family rows or sync time. After joining: the device code to copy, the receive code,
    // the assignment line instead of the status, and the last sync time.
    void pageRowsFollowTheModel()
    {
        PairingHome home;
        MacPairingViewState page(home.pairing, nullptr);
        QCOMPARE(page.messageLine(), QStringLiteral("正在检查 iCloud…"));
        QVERIFY(!page.showsDeviceCode());
        QCOMPARE(page.accountCode(), QString());
        QVERIFY(!page.hasFamily());
        QCOMPARE(page.installationText(), home.pairing.installation().left(8));
        QCOMPARE(page.lastSyncText(), QString());
        QVERIFY(page.showsLinkField());

        const QStringList links = deviceInvitations(home);
        QSignalSpy changed(&page, &MacPairingViewState::changed);
        for (const QString &link : links)
            awaitPass(home.pairing.acceptInvitation(link));
        QVERIFY(!changed.isEmpty());
        QVERIFY(page.showsDeviceCode());
        QVERIFY(page.accountCode().startsWith(QStringLiteral("KV1.")));
        QCOMPARE(page.messageLine(), QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。"));
        QVERIFY(page.messageLine() != home.pairing.statusMessage());
        QVERIFY(!page.lastSyncText().isEmpty());
        QCOMPARE(page.error(), QString());

        // Each copy replaces what the clipboard held, unchanged.
        page.copyAccountCode();
        page.copyDeviceCode();
        QCOMPARE(QGuiApplication::clipboard()->text(), home.pairing.deviceCode());
        QVERIFY(home.pairing.deviceCode().startsWith(QStringLiteral("KV2.") + home.pairing.installation() + u'.'));
        page.copyAccountCode();
        QCOMPARE(QGuiApplication::clipboard()->text(), home.pairing.accountCode());
    }

    // "刷新" takes the error line away at once and runs a pass even when nothing was wrong.
    void refreshClearsTheErrorThenRunsAPass()
    {
        PairingHome home;
        MacPairingViewState page(home.pairing, nullptr);
        home.pairing.setError(QStringLiteral("请输入完整的 iCloud 邀请链接。"));
        QSignalSpy refreshing(&home.pairing, &MacPairing::refreshingChanged);
        page.refresh();
        QCOMPARE(page.error(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(refreshing.count() >= 2 && !home.pairing.refreshing(), 60000);
        QVERIFY(home.pairing.lastSync().has_value());
        page.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(refreshing.count() >= 4 && !home.pairing.refreshing(), 60000);
    }

    // The parent's profile page settles household children through the pairing: without a
    // household nothing can be settled, with or without a local profile.
    void withoutAHouseholdNothingCanBeSettled()
    {
        PairingHome home;
        PairingHouseholdAssignments household(home.pairing);
        MacAssignment assignment;
        assignment.family = QUuid::createUuid();
        assignment.child.id = QUuid::createUuid();
        assignment.child.name = QStringLiteral("朵朵");
        for (const std::optional<QUuid> &profile : {std::optional<QUuid>(), std::optional<QUuid>(QUuid::createUuid())}) {
            QString failure;
            try {
                awaitCloud(household.acceptAssignment(assignment, profile));
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
            QCOMPARE(failure, HouseholdAssignments::assignmentChanged);
        }
    }

    // The page's own household before its pairing is handed in counts the computer as
    // unpaired and runs no pass; handed the pairing, it asks the pairing.
    void aHouseholdWithoutItsPairingCountsTheComputerAsUnpaired()
    {
        PairingHome home;
        PairingHouseholdAssignments household;
        MacAssignment assignment;
        assignment.family = QUuid::createUuid();
        assignment.child.id = QUuid::createUuid();
        assignment.child.name = QStringLiteral("朵朵");
        const auto settlingFailure = [&] {
            try {
                awaitCloud(household.acceptAssignment(assignment, std::nullopt));
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        };
        QCOMPARE(settlingFailure(), MacPairing::notPairedText);
        QSignalSpy passes(&home.pairing, &MacPairing::refreshingChanged);
        awaitCloud(household.refresh());
        QVERIFY(passes.isEmpty());

        household.setPairing(&home.pairing);
        QCOMPARE(settlingFailure(), HouseholdAssignments::assignmentChanged);
    }

    void panelShowsSyncActivityAndTheAdministratorWarning()
    {
        PairingHome home;
        ParentPairingPanelState panel(home.pairing, [] { return std::optional<bool>(true); }, nullptr);
        QVERIFY(panel.warnsAdministrator());
        QCOMPARE(panel.statusMessage(), QStringLiteral("正在检查 iCloud…"));
        QCOMPARE(panel.activityLine(), QString());
        QCOMPARE(panel.lastSyncText(), QString());

        // A pass that cannot read the status leaves the computer offline; while the next one
        // runs the panel says it is syncing, over the offline line.
        home.faults.failNext(CloudOperation::AccountStatus, CloudErrorCode::NetworkFailure, 1, std::nullopt,
                             home.computerAccount);
        awaitPass(home.pairing.refresh());
        QVERIFY(home.pairing.offline());
        QCOMPARE(panel.activityLine(), QStringLiteral("当前离线，等待重新连接。"));
        home.faults.delayNext(CloudOperation::AccountStatus, 300, 1, home.computerAccount);
        home.pairing.refreshNow();
        QVERIFY(home.pairing.refreshing());
        QCOMPARE(panel.activityLine(), QStringLiteral("正在同步…"));
        QTRY_VERIFY_WITH_TIMEOUT(!home.pairing.refreshing(), 60000);
        QCOMPARE(panel.activityLine(), QString());
        QVERIFY(!panel.lastSyncText().isEmpty());

        for (const std::optional<bool> administrator : {std::optional<bool>(false), std::optional<bool>()}) {
            ParentPairingPanelState quiet(home.pairing, [administrator] { return administrator; }, nullptr);
            QVERIFY(!quiet.warnsAdministrator());
        }
    }
};

KIVORA_REGISTER_TEST(PairingPagesTest)
#include "PairingPagesTest.moc"
