// A child handed over between two household computers, each a process of its own with its
// own data folder and keyring, the parents' side a third, all on one cloud folder: the
// child's history and wallet arrive whole on the new computer, also when a computer is
// killed in the middle of the hand-over; a backup the child changed on its way is restored
// nowhere, and the old computer keeps its copy.
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

using Answer = HouseholdPeerProcess::Answer;

/// One side of the household: an account on the shared cloud folder and a home of its own.
struct Side {
    QString name;
    QString account;
    QString home;
};

class Home {
    // First: the sides' folders lie inside it.
    QTemporaryDir m_root;
    const QString m_cloud = m_root.filePath("cloud");

public:
    Home()
        : parents{"parents", newCloudAccount(), m_root.filePath("parents")},
          a{"A", newCloudAccount(), m_root.filePath("computer-a")},
          b{"B", newCloudAccount(), m_root.filePath("computer-b")},
          child{"child", newCloudAccount(), m_root.filePath("child")}
    {
    }

    Side parents;
    Side a;
    Side b;

    /// The child's own keys, in a home of their own: what a child can make at the computer.
    Side child;

    /// Runs one command of `side` to its end; the answer's lines by key.
    Answer run(const Side &side, const QStringList &command) { return peer(side).require(command); }
    /// Runs one command of `side` to its end, whether it fails or not.
    HouseholdPeerProcess::Result attempt(const Side &side, const QStringList &command) { return peer(side).run(command); }
    /// Runs one command as `account` with the keys of `keys`' home.
    Answer runAs(const QString &account, const Side &keys, const QStringList &command)
    {
        return HouseholdPeerProcess(m_cloud, account, "computer", keys.home).require(command);
    }

    /// Runs one command of `side` until it reports `step`, then kills it (SIGKILL).
    void killAfter(const Side &side, const QStringList &command, const QString &step)
    {
        peer(side).killAfter(command, step);
    }

private:
    HouseholdPeerProcess peer(const Side &side) const
    {
        return HouseholdPeerProcess(m_cloud, side.account, side.name == "parents" ? "parents" : "computer", side.home);
    }
};

/// The computer's installation id after pairing it to the household.
QString pair(Home &home, const Side &computer, const QString &name)
{
    const Answer code = home.run(computer, {"device-code"});
    home.run(home.parents, {"add-mac", code.value("code"), name});
    const Answer links = home.run(home.parents, {"share-device", code.value("installation")});
    home.run(computer, {"accept", links.value("control")});
    home.run(computer, {"accept", links.value("activity")});
    return code.value("installation");
}

/// The figures of the child's profile on `computer` that must survive a hand-over.
struct WalletSnapshot {
    QString rounds;
    QString balance;
    QString eventIDs;

    bool operator==(const WalletSnapshot &) const = default;
};

WalletSnapshot walletOf(Home &home, const Side &computer)
{
    const Answer shown = home.run(computer, {"show", "小明"});
    return {shown.value("rounds"), shown.value("balance"), shown.value("eventIDs")};
}

char *toString(const WalletSnapshot &wallet)
{
    return QTest::toString(QString("rounds %1, balance %2, events %3").arg(wallet.rounds, wallet.balance, wallet.eventIDs));
}


/// Where a hand-over stands once the parents moved the child: the two computers and the
/// child, with what it earned on A.
struct HandOver {
    QString a;
    QString b;
    QString child;
    WalletSnapshot earned;
};

/// A household with computers A and B; the child 小明 placed on A, where it earned tickets
/// (reported to the parents), then handed over to B: A has seen the destination.
HandOver startHandOver(Home &home)
{
    home.run(home.parents, {"create-household"});
    HandOver moving;
    moving.a = pair(home, home.a, "书房电脑");
    moving.b = pair(home, home.b, "客厅电脑");
    moving.child = home.run(home.parents, {"add-child", "小明"}).value("child");
    home.run(home.parents, {"assign", "小明", moving.a});
    home.run(home.parents, {"reconcile"});

    // A's profile appears linked, and the child earns tickets there.
    [&] {
        QCOMPARE(home.run(home.a, {"sync"}).values("problem"), QStringList());
        QCOMPARE(home.run(home.a, {"show", "小明"}).value("available"), "true");
    }();
    home.run(home.a, {"earn", "小明"});
    home.run(home.a, {"earn", "小明"});
    home.run(home.a, {"sync"});
    home.run(home.parents, {"reconcile"});
    moving.earned = walletOf(home, home.a);
    [&] {
        QCOMPARE(moving.earned.rounds, "2");
        QVERIFY2(moving.earned.balance.toLongLong() > 10, qPrintable(moving.earned.balance));
    }();

    // The hand-over: A sees the destination, releases the child with its backup.
    home.run(home.parents, {"assign", "小明", moving.b});
    home.run(home.parents, {"reconcile"});
    return moving;
}

} // namespace

class HouseholdHandOverTest : public QObject {
    Q_OBJECT

private slots:
    void childMovesWithHistoryAndWallet_data()
    {
        QTest::addColumn<QString>("killed");
        QTest::addColumn<QString>("step");
        QTest::newRow("nobody killed") << "" << "";
        QTest::newRow("old computer killed before releasing") << "A" << "linked";
        QTest::newRow("old computer killed after releasing") << "A" << "released";
        QTest::newRow("new computer killed after restoring") << "B" << "linked";
    }

    void childMovesWithHistoryAndWallet()
    {
        QFETCH(QString, killed);
        QFETCH(QString, step);
        Home home;
        const HandOver moving = startHandOver(home);
        if (QTest::currentTestFailed())
            return;
        const QString &b = moving.b;
        const WalletSnapshot &earned = moving.earned;
        if (killed == "A") {
            home.killAfter(home.a, {"sync"}, step);
            home.run(home.parents, {"reconcile"});
        }
        home.run(home.a, {"sync"});
        QCOMPARE(home.run(home.a, {"show", "小明"}).value("available"), "false");

        // Released to moved, moved to withdrawn, withdrawn to on the new computer.
        for (int pass = 0; pass < 3; ++pass)
            QCOMPARE(home.run(home.parents, {"reconcile"}).values("problem"), QStringList());
        const Answer moved = home.run(home.parents, {"show", "小明"});
        QCOMPARE(moved.value("device"), b);
        QCOMPARE(moved.value("destination"), "");
        QCOMPARE(moved.value("previousDevice"), "");
        QCOMPARE(moved.value("generation"), "2");
        QCOMPARE(moved.value("archived"), "1");

        if (killed == "B")
            home.killAfter(home.b, {"sync"}, step);
        QCOMPARE(home.run(home.b, {"sync"}).values("problem"), QStringList());
        // Every round and ledger row arrived, once, and B's ledger verifies under B's key.
        QCOMPARE(walletOf(home, home.b), earned);
        const Answer onB = home.run(home.b, {"show", "小明"});
        QCOMPARE(onB.value("available"), "true");
        QCOMPARE(onB.value("generation"), "2");

        // A withdrew: nothing left to report, nothing changed there.
        QCOMPARE(home.run(home.a, {"sync"}).value("assignments"), "0");
        QCOMPARE(walletOf(home, home.a), earned);

        // B's first receipt of the new generation is confirmed; repeating changes nothing.
        home.run(home.parents, {"reconcile"});
        home.run(home.b, {"sync"});
        home.run(home.parents, {"reconcile"});
        home.run(home.b, {"sync"});
        QCOMPARE(walletOf(home, home.b), earned);
        home.run(home.b, {"earn", "小明"});
        QCOMPARE(walletOf(home, home.b).rounds, "3");
    }
    // A child at A changes the backup A released, through the cloud folder as A's account
    // can, before the parents take it along; B must restore none of it.
    void forgedBackupIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("signer");
        QTest::newRow("added row, digest recomputed") << "added-row" << "A";
        QTest::newRow("signed with a key of the child's, published in A's place") << "signed-here" << "child";
        QTest::newRow("signed by another computer of the household") << "signed-here" << "B";
        QTest::newRow("damaged bytes") << "damaged" << "A";
        QTest::newRow("old unsigned backup") << "unsigned" << "A";
    }

    void forgedBackupIsRefused()
    {
        QFETCH(QString, how);
        QFETCH(QString, signer);
        Home home;
        const HandOver moving = startHandOver(home);
        if (QTest::currentTestFailed())
            return;
        home.run(home.a, {"sync"});
        QCOMPARE(home.run(home.a, {"show", "小明"}).value("available"), "false");

        const Side &keys = signer == "A" ? home.a : signer == "B" ? home.b : home.child;
        home.runAs(home.a.account, keys, {"forge", home.parents.account, moving.a, moving.child, how});

        // The parents take the backup along as it is: moved, withdrawn, offered to B.
        for (int pass = 0; pass < 3; ++pass)
            home.run(home.parents, {"reconcile"});
        QCOMPARE(home.run(home.parents, {"show", "小明"}).value("device"), moving.b);

        // B refuses it with the sentence of a backup that is not the one saved, and makes no
        // profile of it; again on the next pass.
        for (int pass = 0; pass < 2; ++pass) {
            const HouseholdPeerProcess::Result synced = home.attempt(home.b, {"sync"});
            QVERIFY2(synced.answer.values("problem").contains("小明：训练备份与云端记录不符，已拒绝恢复。"),
                     qPrintable(synced.answer.values("problem").join(" | ") + synced.failure));
            const HouseholdPeerProcess::Result shown = home.attempt(home.b, {"show", "小明"});
            QVERIFY2(!shown.ok && shown.failure.contains("孩子档案不存在。"), qPrintable(shown.failure));
        }

        // A keeps its copy, every row verifying under A's key.
        QCOMPARE(walletOf(home, home.a), moving.earned);
    }
};

KIVORA_REGISTER_TEST(HouseholdHandOverTest)
#include "HouseholdHandOverTest.moc"
