// Zone-wide shares of the cloud stand-in across processes: a parent's account shares a
// zone with another account (a second process), permissions are enforced, and the owner's
// subscription push reaches the owner's other process.
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Drives a zone-wide share from the owner's side and checks what other accounts may then see and
// do. init() gives each test a fresh folder, owner account and zone; shareWith() stores or alters
// the share through the owner's private database. The other side is either a second container in
// this process or a helper process, opened on the same folder under another account. The share's
// URL leads from one side to the other: metadata is fetched by it, the share is accepted, and the
// zone then shows up in the participant's shared database under the owner's account name.
class CloudSharingTest : public QObject {
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const CloudZoneID m_zone{QStringLiteral("FamilyControl")};

    /// Shares the owner's zone with `account` at `permission`; gives the saved share.
    CloudShare shareWith(const QString &account, CloudShareParticipant::Permission permission)
    {
        // A later call must alter the stored share and not start a new one, so the share record is
        // looked up first. cloudFailure() gives only the error, which is why the record is fetched
        // again when there is none.
        const auto missing = cloudFailure(m_cloud.container->privateDatabase().fetchRecord(CloudShare::recordIDFor(m_zone)));
        CloudShare share = missing ? CloudShare(m_zone)
                                    : *CloudShare::fromRecord(awaitCloud(m_cloud.container->privateDatabase().fetchRecord(
                                          CloudShare::recordIDFor(m_zone))));
        // A second call for the same account passes the same user with another permission; the
        // tests use this to widen access from ReadOnly to ReadWrite.
        CloudShareParticipant participant = awaitCloud(m_cloud.container->fetchShareParticipantForUser(account));
        participant.permission = permission;
        share.addParticipant(participant);
        share.setTitle(QStringLiteral("Kivora · 家长控制区"));
        // The result is built from the record the save returned, not from the local object,
        // because the service fills in details such as the owner while saving.
        return *CloudShare::fromRecord(awaitCloud(m_cloud.container->privateDatabase().saveRecord(share.record())));
    }

private slots:
    void init() { m_cloud.open(m_zone); }

    void cleanup() { m_cloud.close(); }

    void participantInAnotherProcessReadsThenWrites()
    {
        // The subscription is in the store before the second owner process starts and before the
        // first KVNote is written, so both of the owner's processes can be told of that note.
        CloudSubscription subscription{QStringLiteral("kivora-parent-activity-v1"), QStringLiteral("KVNote")};
        awaitCloud(m_cloud.container->privateDatabase().saveSubscription(subscription));
        QSignalSpy ownerPushes(m_cloud.container.get(), &CloudContainer::pushReceived);

        const QString phone = newCloudAccount();
        CloudHelperProcess participant(m_cloud.path(), phone);
        CloudHelperProcess ownerElsewhere(m_cloud.path(), m_cloud.account);
        // The answer is awaited before any note is written, so the helper has taken the command by
        // the time there is something to report.
        QCOMPARE(ownerElsewhere.ask(QStringLiteral("watch")), QStringLiteral("watching"));
        // An empty list still has the space after the word. The owner's zone is in the same store,
        // but this account has not accepted a share yet.
        QCOMPARE(participant.ask(QStringLiteral("zones")), QStringLiteral("zones "));

        const CloudShare share = shareWith(phone, CloudShareParticipant::Permission::ReadOnly);
        QVERIFY(share.url());
        QCOMPARE(share.url()->scheme(), QStringLiteral("https"));
        QCOMPARE(participant.ask(QStringLiteral("accept ") + share.url()->toString()), QStringLiteral("accepted"));
        QCOMPARE(participant.ask(QStringLiteral("zones")), QStringLiteral("zones FamilyControl@") + m_cloud.account);

        // The owner's account is part of the address: the participant writes into the owner's
        // zone, not into a zone of the same name of its own.
        const QString save = QStringLiteral("save FamilyControl %1 note-1 KVNote").arg(m_cloud.account);
        // The read-only participant is refused, and the owner's fetch then proves that the refused
        // save left no record behind.
        QCOMPARE(participant.ask(save), QStringLiteral("error 10"));
        QCOMPARE(cloudFailure(m_cloud.container->privateDatabase().fetchRecord({QStringLiteral("note-1"), m_zone}))->code(),
                 CloudErrorCode::UnknownItem);

        // The URL stays the same when the owner changes the participant's permission.
        const CloudShare widened = shareWith(phone, CloudShareParticipant::Permission::ReadWrite);
        QCOMPARE(widened.url(), share.url());
        // The very command that failed above now succeeds. The new permission holds for a share
        // already accepted, so the participant does not accept a second time.
        QVERIFY(participant.ask(save).startsWith(QLatin1String("saved ")));

        const QString push = QStringLiteral("push 2 kivora-parent-activity-v1");
        QVERIFY(ownerElsewhere.waitForLine(push, 5000));
        // The owner's process here gets the push as well, since the note was written by another
        // process. The macro runs the event loop while it waits, which lets the signal arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!ownerPushes.isEmpty(), 5000);
        QCOMPARE(ownerPushes.first().first().value<CloudPush>().subscriptionID, subscription.subscriptionID);
        const CloudRecord note = awaitCloud(m_cloud.container->privateDatabase().fetchRecord({QStringLiteral("note-1"), m_zone}));
        // The creator is the participant's account, although the record lies in the owner's zone.
        QCOMPARE(note.creatorUserRecordName(), phone);
        // A change made by the owner's process reaches the owner's other process, not itself.
        ownerPushes.clear();
        CloudRecord own(QStringLiteral("KVNote"), {QStringLiteral("note-2"), m_zone});
        awaitCloud(m_cloud.container->privateDatabase().saveRecord(own));
        // lines() keeps the helper's whole output, so the total is compared: one push line for
        // note-1 and one for note-2 make 2. Waiting for the line alone would succeed at once on
        // the first push.
        QTRY_COMPARE_WITH_TIMEOUT(ownerElsewhere.lines().count(push), 2, 5000);
        // Pending pushes are delivered before the spy is read; otherwise an empty spy could just
        // mean that a push was still on its way.
        awaitCloud(m_cloud.container->deliverPendingPushes());
        QVERIFY(ownerPushes.isEmpty());
    }

    void strangerSeesNeitherShareNorZone()
    {
        CloudContainer phone(m_cloud.path(), newCloudAccount());
        const CloudShare share = shareWith(awaitCloud(phone.userRecordName()), CloudShareParticipant::Permission::ReadWrite);
        CloudContainer stranger(m_cloud.path(), newCloudAccount());
        // The stranger holds the right URL but is not among the participants. The answer is the
        // same as for a URL that names no share, so it does not tell that the share exists.
        QCOMPARE(cloudFailure(stranger.fetchShareMetadata(*share.url()))->code(), CloudErrorCode::UnknownItem);
        // Seen from another account, the zone is addressed by its name together with the owner's
        // account.
        const CloudZoneID sharedZone{m_zone.zoneName, m_cloud.account};
        QCOMPARE(cloudFailure(stranger.sharedDatabase().fetchRecord({QStringLiteral("x"), sharedZone}))->code(),
                 CloudErrorCode::ZoneNotFound);
        QVERIFY(awaitCloud(stranger.sharedDatabase().fetchAllZones()).isEmpty());
        QCOMPARE(cloudFailure(stranger.fetchShareMetadata(QUrl(QStringLiteral("https://www.icloud.com/share/../../x"))))->code(),
                 CloudErrorCode::UnknownItem);
    }

    void metadataDescribesTheCallerBeforeAndAfterAcceptance()
    {
        CloudContainer phone(m_cloud.path(), newCloudAccount());
        const QString phoneName = awaitCloud(phone.userRecordName());
        const CloudShare share = shareWith(phoneName, CloudShareParticipant::Permission::ReadOnly);

        // A named participant can read the metadata before accepting. The participant fields
        // describe the account that asks, here the phone with ReadOnly and Pending.
        const CloudShareMetadata pending = awaitCloud(phone.fetchShareMetadata(*share.url()));
        QCOMPARE(pending.containerIdentifier, QStringLiteral("iCloud.com.veltrin.kivora"));
        QCOMPARE(pending.share.recordID().recordName, QStringLiteral("cloudkit.zoneshare"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(pending.zoneID, (CloudZoneID{m_zone.zoneName, m_cloud.account}));
        QCOMPARE(pending.ownerUserRecordName, m_cloud.account);
        QCOMPARE(pending.participantRole, CloudShareParticipant::Role::PrivateUser);
        QCOMPARE(pending.participantPermission, CloudShareParticipant::Permission::ReadOnly);
        QCOMPARE(pending.participantStatus, CloudShareParticipant::AcceptanceStatus::Pending);
        // Nobody gets in by the URL alone: access comes from being listed as a participant.
        QCOMPARE(pending.share.publicPermission(), CloudShareParticipant::Permission::None);
        QCOMPARE(pending.share.title(), QStringLiteral("Kivora · 家长控制区"));

        QCOMPARE(pending.share.owner()->userRecordName, m_cloud.account);
        QCOMPARE(pending.share.currentUserParticipant()->acceptanceStatus, CloudShareParticipant::AcceptanceStatus::Pending);

        awaitCloud(phone.acceptShare(pending));
        // The metadata fetched earlier is a snapshot that still says Pending, so the new status
        // has to be fetched again.
        const CloudShareMetadata accepted = awaitCloud(phone.fetchShareMetadata(*share.url()));
        QCOMPARE(accepted.participantStatus, CloudShareParticipant::AcceptanceStatus::Accepted);
        // The participant reads the share as the child's computer checks it.
        const CloudZoneID sharedZone{m_zone.zoneName, m_cloud.account};
        // After acceptance the share record can be read like any record of the zone, through the
        // shared database and with the owner's account in the zone ID.
        const CloudShare participantView =
            *CloudShare::fromRecord(awaitCloud(phone.sharedDatabase().fetchRecord(CloudShare::recordIDFor(sharedZone))));
        const std::optional<CloudShareParticipant> me = participantView.currentUserParticipant();
        QVERIFY(me);
        QCOMPARE(me->role, CloudShareParticipant::Role::PrivateUser);
        QCOMPARE(me->permission, CloudShareParticipant::Permission::ReadOnly);
        QCOMPARE(me->acceptanceStatus, CloudShareParticipant::AcceptanceStatus::Accepted);
        QCOMPARE(participantView.owner()->userRecordName, m_cloud.account);
        QCOMPARE(participantView.owner()->role, CloudShareParticipant::Role::Owner);
        // The same record read by the owner gives another current user: the phone found itself as
        // PrivateUser, the owner finds itself as Owner.
        const CloudShare ownerView =
            *CloudShare::fromRecord(awaitCloud(m_cloud.container->privateDatabase().fetchRecord(share.recordID())));
        QCOMPARE(ownerView.currentUserParticipant()->role, CloudShareParticipant::Role::Owner);
        QCOMPARE(ownerView.owner(), ownerView.currentUserParticipant());
        QVERIFY(!CloudShare(m_zone).owner()); // not saved yet: the service fills the owner in
        const QList<CloudShareParticipant> participants = ownerView.participants();
        // shareWith() added one participant, the phone. The second entry is the owner, which the
        // service put in, and it comes first in the list.
        QCOMPARE(participants.size(), 2);
        QCOMPARE(participants[0].role, CloudShareParticipant::Role::Owner);
        QCOMPARE(participants[1].userRecordName, phoneName);
        QCOMPARE(participants[1].acceptanceStatus, CloudShareParticipant::AcceptanceStatus::Accepted);
        // A participant cannot change the share itself.
        CloudShare attempt = accepted.share;
        attempt.setPublicPermission(CloudShareParticipant::Permission::ReadWrite);
        QCOMPARE(cloudFailure(phone.sharedDatabase().saveRecord(attempt.record()))->code(), CloudErrorCode::PermissionFailure);
    }

    void acceptanceIsAChangeOfTheShareRecord()
    {
        CloudContainer phone(m_cloud.path(), newCloudAccount());
        const CloudShare share = shareWith(awaitCloud(phone.userRecordName()), CloudShareParticipant::Permission::ReadWrite);
        CloudDatabase owner = m_cloud.container->privateDatabase();
        const QString tagBefore = awaitCloud(owner.fetchRecord(share.recordID())).recordChangeTag();
        // The token is taken after the share was saved, so the changes fetched with it later hold
        // the acceptance and not the making of the share.
        const QByteArray token = awaitCloud(owner.fetchZoneChanges(m_zone, {})).changeToken;
        awaitCloud(owner.saveSubscription({QStringLiteral("shares"), QString::fromLatin1(CloudShare::recordType)}));
        // Pushes for earlier changes are flushed before the spy exists; otherwise they could be
        // counted together with the one for the acceptance.
        awaitCloud(m_cloud.container->deliverPendingPushes());
        QSignalSpy pushes(m_cloud.container.get(), &CloudContainer::pushReceived);

        awaitCloud(phone.acceptShare(awaitCloud(phone.fetchShareMetadata(*share.url()))));

        const CloudRecord after = awaitCloud(owner.fetchRecord(share.recordID()));
        QVERIFY(after.recordChangeTag() != tagBefore);
        // The participant counts as the last one to modify the share, although the record belongs
        // to the owner's zone.
        QCOMPARE(after.lastModifiedUserRecordName(), awaitCloud(phone.userRecordName()));
        const CloudZoneChanges changes = awaitCloud(owner.fetchZoneChanges(m_zone, token));
        // Acceptance touches the share record and nothing else in the zone.
        QCOMPARE(changes.modifications.results.size(), 1);
        QCOMPARE(changes.modifications.results[0].recordID, share.recordID());
        awaitCloud(m_cloud.container->deliverPendingPushes());
        QCOMPARE(pushes.size(), 1);
        // Accepting again changes nothing.
        awaitCloud(phone.acceptShare(awaitCloud(phone.fetchShareMetadata(*share.url()))));
        // An unchanged tag shows that the second acceptance did not write the record again.
        QCOMPARE(awaitCloud(owner.fetchRecord(share.recordID())).recordChangeTag(), after.recordChangeTag());
    }

    void accountThatNeverUsedTheCloudIsFoundByItsRecordName()
    {
        const QString phone = newCloudAccount(); // no container of it has run yet
        // The form of the name is enough. newCloudAccount() gives an underscore and 32 hex digits,
        // which is accepted; the "_0123" below has only four digits and is refused.
        const CloudShareParticipant found = awaitCloud(m_cloud.container->fetchShareParticipantForUser(phone));
        QCOMPARE(found.userRecordName, phone);
        CloudShare share(m_zone);
        share.addParticipant(found);
        awaitCloud(m_cloud.container->privateDatabase().saveRecord(share.record()));
        // A name of another form names nobody.
        QCOMPARE(cloudFailure(m_cloud.container->fetchShareParticipantForUser(QStringLiteral("_0123")))->code(),
                 CloudErrorCode::UnknownItem);
    }

    void participantsAreFoundByEmailOrRecordName()
    {
        CloudContainer phone(m_cloud.path(), newCloudAccount());
        const QString phoneName = awaitCloud(phone.userRecordName());
        // The account sets its own address, and it must be stored before the owner can look the
        // account up by it.
        awaitCloud(phone.setEmailAddress(QStringLiteral("child@example.org")));

        const CloudShareParticipant byEmail = awaitCloud(m_cloud.container->fetchShareParticipant(QStringLiteral("child@example.org")));
        QCOMPARE(byEmail.userRecordName, phoneName);
        // An unknown address is not an error: it gives a participant without a user record name.
        // An unknown record name, tried below, does fail.
        const CloudShareParticipant nobody = awaitCloud(m_cloud.container->fetchShareParticipant(QStringLiteral("nobody@example.org")));
        QVERIFY(!nobody.userRecordName);
        QCOMPARE(cloudFailure(m_cloud.container->fetchShareParticipantForUser(QStringLiteral("_nobody")))->code(),
                 CloudErrorCode::UnknownItem);
        // A share naming nobody's address is refused and leaves the zone unshared.
        CloudShare share(m_zone);
        share.addParticipant(nobody);
        // addParticipant() takes the entry without complaint; the refusal comes when the share is
        // saved.
        QCOMPARE(cloudFailure(m_cloud.container->privateDatabase().saveRecord(share.record()))->code(),
                 CloudErrorCode::ServerRejectedRequest);
        QCOMPARE(cloudFailure(m_cloud.container->privateDatabase().fetchRecord(share.recordID()))->code(), CloudErrorCode::UnknownItem);
        // Such an entry can be taken off again by itself.
        share.removeParticipant(nobody);
        // The list is empty because this share was never saved, so it has no owner entry either.
        QVERIFY(share.participants().isEmpty());
    }
};

KIVORA_REGISTER_TEST(CloudSharingTest)
#include "CloudSharingTest.moc"
