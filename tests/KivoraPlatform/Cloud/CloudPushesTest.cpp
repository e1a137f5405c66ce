// Silent pushes between containers of one process: the parents' phone and this computer
// played side by side, and two containers of one account. Every container but the writing
// one gets the push, once; deliverPendingPushes() is the barrier that makes "no push came"
// a fact rather than a guess.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace kivora;
using namespace kivora::test;

// Containers declared inside a test are destroyed when its function returns, before cleanup()
// closes the folder they work on.
class CloudPushesTest : public QObject {
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const CloudZoneID m_zone{QStringLiteral("FamilyControl")};
    // The second text is the record type that note() gives its records, so each note saved here
    // matches the subscription. Change one without the other and no push comes, while the checks
    // for zero pushes would still pass.
    const CloudSubscription m_subscription{QStringLiteral("kivora-parent-activity-v1"), QStringLiteral("KVNote")};

    // The zone is a parameter because the phone must name it together with its owner, unlike
    // m_zone.
    static CloudRecord note(const CloudZoneID &zone, const QString &name)
    {
        return CloudRecord(QStringLiteral("KVNote"), {name, zone});
    }

    // Waits for the containers one after the other. The tests call it twice around a save: before
    // the spies are made, so that pushes from the preparation are not counted, and after the save,
    // so that the counts are final.
    static void settle(std::initializer_list<CloudContainer *> containers)
    {
        for (CloudContainer *container : containers)
            awaitCloud(container->deliverPendingPushes());
    }

private slots:
    void init() { m_cloud.open(m_zone); }

    void cleanup() { m_cloud.close(); }

    void otherContainersOfTheAccountGetThePushOnce()
    {
        awaitCloud(m_cloud.container->privateDatabase().saveSubscription(m_subscription));
        CloudContainer second(m_cloud.path(), m_cloud.account);
        CloudContainer third(m_cloud.path(), m_cloud.account);
        settle({m_cloud.container.get(), &second, &third}); // all three watch from here on
        QSignalSpy writerPushes(m_cloud.container.get(), &CloudContainer::pushReceived);
        QSignalSpy secondPushes(&second, &CloudContainer::pushReceived);
        QSignalSpy thirdPushes(&third, &CloudContainer::pushReceived);

        awaitCloud(m_cloud.container->privateDatabase().saveRecord(note(m_zone, QStringLiteral("n1"))));
        settle({m_cloud.container.get(), &second, &third});
        QCOMPARE(secondPushes.size(), 1);
        QCOMPARE(thirdPushes.size(), 1);
        QCOMPARE(secondPushes.first().first().value<CloudPush>().subscriptionID, m_subscription.subscriptionID);
        QCOMPARE(writerPushes.size(), 0);

        // The roles change and the spies keep counting: the first writer goes from 0 to 1, the
        // third container from 1 to 2, and the second stays at 1 because this save is its own.
        awaitCloud(second.privateDatabase().saveRecord(note(m_zone, QStringLiteral("n2"))));
        settle({m_cloud.container.get(), &second, &third});
        QCOMPARE(writerPushes.size(), 1);
        QCOMPARE(secondPushes.size(), 1);
        QCOMPARE(thirdPushes.size(), 2);
    }

    void theWatchBeginsFromTheEventLoop_data()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("this thread") << false;
        // No event loop has run on a new thread yet: the container's first look at the store
        // is answered before it could be awaited, still inside the constructor.
        QTest::newRow("a thread without an event loop yet") << true;
    }

    // A slot connected right after the constructor must not miss watchingPushes (a listener
    // that did waited for ever).
    void theWatchBeginsFromTheEventLoop()
    {
        QFETCH(bool, ownThread);
        // Each starting value is one that fails the checks below, so a watch that never ran cannot
        // pass.
        struct Seen {
            bool watchingAtOnce = true;
            bool started = false;
            qsizetype signalsSeen = -1;
        };
        const QString folder = m_cloud.path();
        const QString account = m_cloud.account;
        // Folder and account are captured by value, so the other thread does not reach into the
        // fixture. The container is made, used and destroyed within the lambda, since a QObject
        // belongs to the thread that created it.
        const auto watch = [folder, account] {
            Seen seen;
            CloudContainer container(folder, account);
            // Read before this thread's event loop gets a turn; a watch that had already begun
            // would have sent its signal before the spy below could connect.
            seen.watchingAtOnce = container.isWatchingPushes();
            QSignalSpy started(&container, &CloudContainer::watchingPushes);
            // wait() runs an event loop until the signal comes, or gives up after ten seconds and
            // returns false.
            seen.started = started.wait(10000);
            awaitCloud(container.deliverPendingPushes()); // one more look: the watch begins once
            seen.signalsSeen = started.size();
            return seen;
        };
        Seen seen;
        if (ownThread) {
            // join() comes before seen is read, so the write through the reference is complete.
            // The checks stay outside the lambda because a failing QVERIFY returns without a
            // value, which a lambda returning Seen cannot do.
            std::thread other([&] { seen = watch(); });
            other.join();
        } else {
            seen = watch();
        }
        QVERIFY(!seen.watchingAtOnce);
        QVERIFY(seen.started);
        QCOMPARE(seen.signalsSeen, 1);
    }

    void phoneAndComputerInOneProcessPushEachOther()
    {
        // A new account, so the phone reaches the zone only through the share.
        CloudContainer phone(m_cloud.path(), newCloudAccount());
        const QString phoneName = awaitCloud(phone.userRecordName());
        CloudShare share(m_zone);
        CloudShareParticipant participant = awaitCloud(m_cloud.container->fetchShareParticipantForUser(phoneName));
        // The phone saves a note into the shared zone further down, so it needs more than reading.
        participant.permission = CloudShareParticipant::Permission::ReadWrite;
        share.addParticipant(participant);
        // The link is taken from the record the save returned, not from the local share.
        const CloudShare saved = *CloudShare::fromRecord(awaitCloud(m_cloud.container->privateDatabase().saveRecord(share.record())));
        awaitCloud(phone.acceptShare(awaitCloud(phone.fetchShareMetadata(*saved.url()))));
        // Each side subscribes in the database through which it sees the zone: the owner in the
        // private one, the phone in the shared one.
        awaitCloud(m_cloud.container->privateDatabase().saveSubscription(m_subscription));
        awaitCloud(phone.sharedDatabase().saveSubscription(m_subscription));
        settle({m_cloud.container.get(), &phone});
        QSignalSpy ownerPushes(m_cloud.container.get(), &CloudContainer::pushReceived);
        QSignalSpy phonePushes(&phone, &CloudContainer::pushReceived);

        // The same zone as m_zone, named as the phone must name it: with the owner's user record
        // name.
        const CloudZoneID sharedZone{m_zone.zoneName, awaitCloud(m_cloud.container->userRecordName())};
        awaitCloud(phone.sharedDatabase().saveRecord(note(sharedZone, QStringLiteral("from-phone"))));
        settle({m_cloud.container.get(), &phone});
        QCOMPARE(ownerPushes.size(), 1);
        // The scope is the receiver's view: the phone wrote through its shared database, yet the
        // owner is told of a change in the private one. The push the other way, below, says
        // Shared.
        QCOMPARE(ownerPushes.first().first().value<CloudPush>().databaseScope, CloudDatabaseScope::Private);
        QCOMPARE(phonePushes.size(), 0);

        awaitCloud(m_cloud.container->privateDatabase().saveRecord(note(m_zone, QStringLiteral("from-computer"))));
        settle({m_cloud.container.get(), &phone});
        QCOMPARE(phonePushes.size(), 1);
        QCOMPARE(phonePushes.first().first().value<CloudPush>().databaseScope, CloudDatabaseScope::Shared);
        // Still the one push from the phone's save: the owner's own save added none.
        QCOMPARE(ownerPushes.size(), 1);
    }
};

KIVORA_REGISTER_TEST(CloudPushesTest)
#include "CloudPushesTest.moc"
