// The parents and a computer in two processes of their own on one cloud folder: the older
// family's pairing from creation to the computer's receipt; the computer's upload survives a
// kill -9 before or after the cloud took a batch, and the parents' download reads every
// journal line back once, in order.
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

class FamilyPeerTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<CloudHelperProcess> startPeer(const QString &cloud, const QString &account, const QString &home)
    {
        return std::make_unique<CloudHelperProcess>(QStringLiteral(KIVORA_FAMILY_PEER), QStringList{cloud, account},
                                                    homeEnvironment(home));
    }

private slots:
    void olderFamilyPairsAcrossTwoProcesses()
    {
        QTemporaryDir cloud;
        QTemporaryDir parentHome;
        QTemporaryDir computerHome;
        auto parents = startPeer(cloud.path(), newCloudAccount(), parentHome.path());
        auto computer = startPeer(cloud.path(), newCloudAccount(), computerHome.path());
        const QString installation = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString childStatus = "child-status " + installation + " 书房电脑";

        QCOMPARE(parents->ask("parent-status"), QStringLiteral("status 创建家庭后，即可邀请孩子的 Mac。|0||-"));
        const QString code = computer->ask("receive-code").section(' ', 1);
        QVERIFY(code.startsWith("KV1._"));
        QCOMPARE(parents->ask("create-family 王家 小明 " + code), QStringLiteral("created"));
        const QStringList links = parents->ask("links").split(' ');
        QCOMPARE(links.size(), 3);
        QCOMPARE(computer->ask("join " + links.at(1)), QStringLiteral("joined"));
        QCOMPARE(computer->ask(childStatus), QStringLiteral("status 已接受一份邀请，请接受另一份。|0||-"));
        QCOMPARE(parents->ask("parent-status"), QStringLiteral("status Mac 已接受 1/2 份邀请，等待两份共享都生效。|0||-"));
        QCOMPARE(computer->ask("join " + links.at(2)), QStringLiteral("joined"));

        QCOMPARE(computer->ask(childStatus), QStringLiteral("status 已提交请求，等待家长确认|0||-"));
        QCOMPARE(parents->ask("parent-status"), "status 请核对孩子的 Mac 并确认绑定|0|" + installation + "|-");
        QCOMPARE(parents->ask("confirm " + installation), QStringLiteral("confirmed"));
        QCOMPARE(parents->ask("parent-status"), QStringLiteral("status 家长已确认，等待 Mac 回执|1||-"));

        const QString paired = computer->ask(childStatus);
        QVERIFY2(paired.startsWith("status 配对成功|1||pin-"), qPrintable(paired));
        QVERIFY(paired.endsWith("-" + installation + "-1"));
        // Both sides name the same admin PIN record.
        QCOMPARE(parents->ask("parent-status"), paired);
        // A second computer of the same account is refused: the family is bound.
        const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(computer->ask("child-status " + other + " 客厅电脑"),
                 QStringLiteral("error 家庭当前绑定了其他 Mac 或绑定代次无效。"));
    }

    void uploadSurvivesAKillAndTheArchiveReadsEveryLineOnceInOrder_data()
    {
        QTest::addColumn<bool>("cloudTookTheBatch");
        // Killed while its first save waits in the cloud: nothing of it was written.
        QTest::newRow("killed before the cloud took the batch") << false;
        // The cloud wrote the first batch but its answer lost the results: the computer keeps
        // its cursor, as one killed between the cloud's answer and the cursor's write would.
        QTest::newRow("killed after the cloud took the batch") << true;
    }

    void uploadSurvivesAKillAndTheArchiveReadsEveryLineOnceInOrder()
    {
        QFETCH(bool, cloudTookTheBatch);
        QTemporaryDir cloud;
        QTemporaryDir parentHome;
        QTemporaryDir computerHome;
        // The computer's journal may get the append-only attribute (as root): cleared before
        // the folder goes, whatever the outcome.
        const std::shared_ptr<void> clearJournalFlags(nullptr, [&computerHome](void *) { clearAppendOnlyFlags(computerHome.path()); });
        const QString parentAccount = newCloudAccount();
        const QString computerAccount = newCloudAccount();
        auto parents = startPeer(cloud.path(), parentAccount, parentHome.path());
        auto computer = startPeer(cloud.path(), computerAccount, computerHome.path());

        const QString family = parents->ask("household").section(' ', 1);
        QVERIFY(!family.isEmpty());
        const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QStringList invitation = parents->ask("computer " + device + " " + computerAccount).split(' ');
        QCOMPARE(invitation.size(), 3);
        QCOMPARE(computer->ask("accept " + invitation.at(1)), QStringLiteral("accepted"));
        QCOMPARE(computer->ask("accept " + invitation.at(2)), QStringLiteral("accepted"));
        QCOMPARE(computer->ask("record 150"), QStringLiteral("recorded"));
        const QStringList journal = computer->ask("journal").section(' ', 1).split(',');
        QCOMPARE(journal.size(), 150);

        const QString upload = "upload " + family + " " + device + " " + parentAccount;
        if (cloudTookTheBatch) {
            CloudFaults(cloud.path()).dropResults(CloudOperation::ModifyRecords, 1, computerAccount);
            QCOMPARE(computer->ask(upload), QStringLiteral("started"));
            QVERIFY(computer->waitForLine(QStringLiteral("uploaded 操作日志等待同步：iCloud 尚未确认这批日志。"), 30000));
            QTemporaryDir before;
            QCOMPARE(parents->ask("download " + before.path()), QStringLiteral("downloaded 0"));
            QCOMPARE(parents->ask("events " + before.path() + " 1000").section(' ', 1).split(',').size(), 100);
        } else {
            CloudFaults(cloud.path()).delayNext(CloudOperation::ModifyRecords, 3000, 1, computerAccount);
            QCOMPARE(computer->ask(upload), QStringLiteral("started"));
        }
        computer->killHard();
        CloudFaults(cloud.path()).clear();

        computer = startPeer(cloud.path(), computerAccount, computerHome.path());
        QCOMPARE(computer->ask(upload), QStringLiteral("started"));
        QVERIFY(computer->waitForLine("uploaded ok", 30000));

        QTemporaryDir archive;
        QCOMPARE(parents->ask("download " + archive.path()), QStringLiteral("downloaded 0"));
        QCOMPARE(parents->ask("events " + archive.path() + " 1000").section(' ', 1).split(','), inArchiveOrder(journal));
        // Downloading again adds nothing.
        QCOMPARE(parents->ask("download " + archive.path()), QStringLiteral("downloaded 0"));
        QCOMPARE(parents->ask("events " + archive.path() + " 1000").section(' ', 1).split(',').size(), 150);
    }
};

KIVORA_REGISTER_TEST(FamilyPeerTest)
#include "FamilyPeerTest.moc"
