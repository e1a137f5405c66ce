// The zone operations on a real cloud folder: a parent's account owns a computer's device
// zones and shares them; the computer's account reads its assignment and endpoint.
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Permission = CloudShareParticipant::Permission;

namespace {

// Zones in an account's own private database carry this placeholder as owner. The computer's
// account sees the same zones under the parent's record name, so a test picks `mine` or
// `m_parent.account` by whose view it needs.
const QString mine = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

// A child bound to `device` with no hand-over under way: `destination` keeps its default, and the
// refusal tests set it when they need a pending move.
HouseholdChild childOn(const QUuid &id, const QUuid &device)
{
    HouseholdChild child{id, QStringLiteral("小明")};
    child.device = device;
    child.generation = 1;
    child.revision = 1;
    return child;
}

} // namespace

// Each test gets a new cloud folder with two accounts in it, m_parent and m_mac. A typical test
// builds the parent's side first, lets the computer's account accept the share addresses, and then
// reads back through m_mac. Expected failures are caught as their message by `pairingFailureOf`,
// `inactiveBindingOf` or `cloudFailure`, each of which takes the failing call.
class HouseholdZonesTest : public QObject {
    Q_OBJECT

private:
    // Both accounts are opened from this cloud, so it is created before them and released after
    // them.
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    FamilyAccount m_mac;
    // The ids live as long as the test object and are the same for every test function. Tests stay
    // apart because init() makes a new cloud, not because the ids differ.
    const QUuid m_device = QUuid::createUuid();
    const QUuid m_family = QUuid::createUuid();
    const QUuid m_child = QUuid::createUuid();

    // The owner says from whose side the zone is named: `control(mine)` for calls through
    // m_parent, `control(m_parent.account)` for what m_mac gets back. Both mean the same zone.
    CloudZoneID control(const QString &owner) const { return DeviceZones::control(m_device, owner); }
    CloudZoneID activity(const QString &owner) const { return DeviceZones::activity(m_device, owner); }

    /// The computer's zones shared with its account (control at `controlPermission`) and
    /// accepted there, and the child assigned to it.
    void pairComputer(Permission controlPermission = Permission::ReadOnly)
    {
        // The order matters: the zones must exist before the child record is saved into the
        // control zone, and both must be shared before there is an address to accept.
        HouseholdCloud::makeDeviceZones(m_parent, m_device, m_family);
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(m_child), control(mine),
                                   childOn(m_child, m_device).toJson());
        // zoneShare gives an optional address, empty when nobody is allowed and no share exists.
        // With one member named it has a value, so it can be dereferenced below.
        const auto controlURL = awaitCloud(m_parent->zoneShare(control(mine), {{m_mac.account, controlPermission}}));
        const auto activityURL = awaitCloud(m_parent->zoneShare(activity(mine), {{m_mac.account, Permission::ReadWrite}}));
        HouseholdCloud::accept(m_mac, *controlURL);
        HouseholdCloud::accept(m_mac, *activityURL);
    }

    // Reads as the computer would, with the parent's account as the owner of the zones. A refusal
    // leaves awaitCloud as an exception, which is why the refusal tests call this inside a lambda.
    MacAssignment assignment() const
    {
        return awaitCloud(m_mac->macAssignment(m_device, m_family, m_child, m_parent.account));
    }

    // Fetches the share record from the parent's private database on each call, so tests compare
    // what is stored now and not an earlier copy. It needs an existing share: without one the
    // fetch fails.
    CloudShare share(const CloudZoneID &zone) const
    {
        return *CloudShare::fromRecord(awaitCloud(m_parent.container->privateDatabase().fetchRecord(CloudShare::recordIDFor(zone))));
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_mac = m_cloud->open();
        // Both accounts look up their record name before the test body starts, since the tests use
        // `m_parent.account` and `m_mac.account` in zone names and share members.
        awaitCloud(m_parent->accountRecordName());
        awaitCloud(m_mac->accountRecordName());
    }

    void cleanup()
    {
        // The accounts go first because they were opened from the cloud, which is released last.
        m_parent = {};
        m_mac = {};
        m_cloud.reset();
    }

    void databaseFollowsTheOwnerName_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("privateDatabase");
        QTest::newRow("placeholder") << mine << true;
        QTest::newRow("another account") << "_parent" << false;
        QTest::newRow("own record name") << "" << false;
    }

    void databaseFollowsTheOwnerName()
    {
        QFETCH(QString, owner);
        QFETCH(bool, privateDatabase);
        // Qt Test fills the rows before init() opens the accounts, so a row cannot hold the
        // parent's record name. A row with an empty owner gets it here.
        const QString name = owner.isEmpty() ? m_parent.account : owner;
        // The choice follows the text of the owner name alone. Only the placeholder leads to the
        // private database; even the account's own record name does not, so code that means its
        // own zones has to pass the placeholder.
        const CloudDatabaseScope scope = m_parent->database(CloudZoneID("KivoraParents", name)).databaseScope();
        QCOMPARE(scope == CloudDatabaseScope::Private, privateDatabase);
    }

    void recordReadsThePayloadAndTheChosenFieldsOnly()
    {
        const CloudZoneID zone("KVControl-1");
        awaitCloud(m_parent.container->privateDatabase().saveZone(zone));
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", "c1", zone, QJsonObject{{"a", 1}},
                                   {{"withdrawn", qint64(1)}, {"other", QStringLiteral("x")}});
        // The record holds `payload`, `withdrawn` and `other`. The payload comes back without
        // being asked for, `withdrawn` because it is listed, and `other` is left out.
        const auto read = awaitCloud(m_parent->record("c1", zone, QStringList{"withdrawn"}));
        QVERIFY(read);
        QCOMPARE(read->allKeys(), (QStringList{"payload", "withdrawn"}));
        QCOMPARE(recordPayloadJson(*read), QJsonValue(QJsonObject{{"a", 1}}));

        // Absence is an empty result and not an error, in three forms: no such record, a zone that
        // never existed, and a zone that was deleted after the record was saved.
        QVERIFY(!awaitCloud(m_parent->record("missing", zone, QStringList())));
        QVERIFY(!awaitCloud(m_parent->record("c1", CloudZoneID("KVControl-gone"), QStringList())));
        awaitCloud(m_parent.container->privateDatabase().deleteZone(zone));
        QVERIFY(!awaitCloud(m_parent->record("c1", zone, QStringList())));

        // The same call gave an empty result just above. With a network failure it must raise the
        // error instead, or a caller would take a lost connection for a record that is gone.
        CloudFaults(m_cloud->folder()).failNext(CloudOperation::FetchRecords, CloudErrorCode::NetworkFailure);
        QCOMPARE(cloudFailure(m_parent->record("c1", zone, QStringList()))->code(), CloudErrorCode::NetworkFailure);
    }

    void saveRecordMovesALargePayloadIntoAnAsset()
    {
        const CloudZoneID zone("KivoraParents");
        awaitCloud(m_parent.container->privateDatabase().saveZone(zone));
        // The text alone has inlinePayloadLimit characters of one byte each. The braces, key and
        // quotes of `{"text":"…"}` add at least 11 more, so the JSON is just over the limit.
        const QJsonObject large{{"text", QString(inlinePayloadLimit, QLatin1Char('x'))}};
        CloudRecord record("KVChild", CloudRecordID("c1", zone));
        setRecordPayload(record, large);
        // The result goes into a variable of its own. `record` stays as it was before the first
        // save and serves further down as the outdated copy.
        CloudRecord saved = awaitCloud(m_parent->saveRecord(record));
        QVERIFY(!saved.hasValue("payload"));
        QVERIFY(saved.valueAs<CloudAsset>("largePayload"));
        QCOMPARE(recordPayloadJson(saved), QJsonValue(large));
        // The file went to a private folder that is gone again.
        QVERIFY(QDir(AppPaths::privateTempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

        // Small again: inline, and the old asset is dropped.
        setRecordPayload(saved, QJsonObject{{"text", "x"}});
        // This save is accepted because `saved` came back from the previous save and so matches
        // the stored version.
        saved = awaitCloud(m_parent->saveRecord(saved));
        QVERIFY(!saved.hasValue("largePayload"));
        QCOMPARE(recordPayloadJson(saved), QJsonValue(QJsonObject{{"text", "x"}}));

        // A write over a copy that changed meanwhile is refused with the sentence.
        setRecordPayload(record, QJsonObject{{"text", "stale"}});
        // `record` has missed two saves by now, the large payload and the small one.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->saveRecord(record)); }),
                 QStringLiteral("云端记录刚被更新，请核对最新内容后重试。"));
        // Read straight from the database to show that the refused write left the stored payload
        // untouched.
        QCOMPARE(recordPayloadJson(awaitCloud(m_parent.container->privateDatabase().fetchRecord({"c1", zone}))),
                 QJsonValue(QJsonObject{{"text", "x"}}));
        // A record with neither an inline payload nor an asset is reported as incomplete; it is
        // not read as an empty object.
        CloudRecord empty("KVChild", CloudRecordID("c2", zone));
        QCOMPARE(pairingFailureOf([&] { recordPayloadJson(empty); }), QStringLiteral("家庭记录不完整。"));
    }

    void accountMustBeAvailable()
    {
        // init() has already looked this name up with success. The call must still fail now, so an
        // earlier answer does not stand in for the current account status.
        CloudFaults(m_cloud->folder()).setAccountStatus(m_mac.account, CloudAccountStatus::TemporarilyUnavailable);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_mac->accountRecordName()); }),
                 QStringLiteral("此设备的 iCloud 账户暂不可用。请检查 iCloud 登录和网络后刷新。"));
    }

    void householdCheck()
    {
        const CloudZoneID zone("KivoraParents");
        awaitCloud(m_parent.container->privateDatabase().saveZone(zone));
        // Three situations give the same sentence: a zone without a household record, a record
        // with another family id, and a zone that does not exist. The check passes by returning
        // without an exception.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->checkHousehold(m_family, zone)); }),
                 QStringLiteral("家庭授权已变化，请刷新。"));
        HouseholdCloud::saveRecord(m_parent, "KVHousehold", "household", zone, Directory{m_family, "我们家", {}}.toJson());
        awaitCloud(m_parent->checkHousehold(m_family, zone));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->checkHousehold(QUuid::createUuid(), zone)); }),
                 QStringLiteral("家庭授权已变化，请刷新。"));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->checkHousehold(m_family, CloudZoneID("Nowhere"))); }),
                 QStringLiteral("家庭授权已变化，请刷新。"));
    }

    void zoneShareKeepsExactlyTheAllowedParticipants()
    {
        const CloudZoneID zone = control(mine);
        awaitCloud(m_parent.container->privateDatabase().saveZone(zone));
        // With no members and no share yet, nothing is created: no address comes back and the
        // share record cannot be fetched. The end of this test shows the other case, where an
        // existing share is kept and only its members go.
        QVERIFY(!awaitCloud(m_parent->zoneShare(zone, {})));
        QVERIFY(cloudFailure(m_parent.container->privateDatabase().fetchRecord(CloudShare::recordIDFor(zone))));

        const FamilyAccount second = m_cloud->open();
        awaitCloud(second->accountRecordName());
        const auto url = awaitCloud(m_parent->zoneShare(zone, {{m_mac.account, Permission::ReadOnly}}));
        QVERIFY(url);
        // Access comes from the participant list alone; holding the address is not enough.
        QCOMPARE(share(zone).publicPermission(), Permission::None);
        // The change tag differs after a save, so comparing it later tells whether zoneShare wrote
        // the share or left it alone.
        const QString firstTag = share(zone).record().recordChangeTag();

        // Unchanged membership: the same address and no save.
        QCOMPARE(awaitCloud(m_parent->zoneShare(zone, {{m_mac.account, Permission::ReadOnly}})), url);
        QCOMPARE(share(zone).record().recordChangeTag(), firstTag);

        // Another permission and another member: saved, the address stays.
        FamilyPairing::Allowed both{{m_mac.account, Permission::ReadWrite}, {second.account, Permission::ReadWrite}};
        QCOMPARE(awaitCloud(m_parent->zoneShare(zone, both)), url);
        QVERIFY(share(zone).record().recordChangeTag() != firstTag);
        QMap<QString, Permission> members;
        // The owner is always listed on the share but is not part of the allowed map, so it is
        // skipped. Comparing whole maps then catches a missing member, an extra one and a wrong
        // permission alike.
        for (const CloudShareParticipant &participant : share(zone).participants()) {
            if (participant.role != CloudShareParticipant::Role::Owner)
                members.insert(*participant.userRecordName, participant.permission);
        }
        QCOMPARE(members, both);

        // An empty map leaves the owner alone on the share.
        QCOMPARE(awaitCloud(m_parent->zoneShare(zone, {})), url);
        QCOMPARE(share(zone).participants().size(), 1);
        QCOMPARE(share(zone).participants().first().role, CloudShareParticipant::Role::Owner);
    }

    void assignmentOfAPairedComputer()
    {
        pairComputer();
        const MacAssignment read = assignment();
        QCOMPARE(read.family, m_family);
        QCOMPARE(read.child.id, m_child);
        // The zone is named with the parent's account as owner, because that is how the computer
        // reaches it in its shared database.
        QCOMPARE(read.activity, activity(m_parent.account));
        QVERIFY(!read.seed);
        QVERIFY(!read.awaitingConfirmedSeed);
    }

    void readWriteControlShareIsUsedReadOnly()
    {
        // An invitation that grants more than the computer needs must not strand it.
        pairComputer(Permission::ReadWrite);
        QCOMPARE(assignment().child.id, m_child);
    }

    void assignmentRefusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        // The three sentences separate the causes: the household or child record no longer
        // matches, the child is bound elsewhere or about to be, or the activity share has the
        // wrong rights.
        const QString changed = QStringLiteral("家庭或设备绑定已经变化。");
        const QString rebound = QStringLiteral("这台设备的绑定已经变化。");
        const QString shares = QStringLiteral("设备共享权限有变化，请家长重新检查配对。");
        // The first string selects a branch in assignmentRefusals(). A text that matches none of
        // them would leave the pairing intact, and no refusal would follow.
        QTest::newRow("withdrawn") << "withdrawn" << changed;
        QTest::newRow("child record gone") << "no child" << changed;
        QTest::newRow("other household") << "other household" << changed;
        QTest::newRow("hand-over pending") << "destination" << rebound;
        QTest::newRow("on another computer") << "other device" << rebound;
        QTest::newRow("activity share read-only") << "activity read-only" << shares;
        QTest::newRow("activity share public") << "activity public" << shares;
    }

    void assignmentRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // Every row starts from a complete pairing and breaks one thing, so the refusal can be
        // traced to that change.
        pairComputer();
        const QString name = uuidText(m_child);
        HouseholdChild child = childOn(m_child, m_device);
        CloudRecord record = awaitCloud(m_parent.container->privateDatabase().fetchRecord({name, control(mine)}));
        if (change == "withdrawn") {
            record.setValue("withdrawn", CloudDate(700000000));
            awaitCloud(m_parent.container->privateDatabase().saveRecord(record));
        }
        if (change == "no child")
            awaitCloud(m_parent.container->privateDatabase().modifyRecords({}, {CloudRecordID(name, control(mine))}));
        if (change == "other household") {
            // Only the marker in the activity zone is altered; the one in the control zone still
            // names m_family. One mismatch between the two zones is enough for a refusal.
            CloudRecord marker = awaitCloud(m_parent.container->privateDatabase().fetchRecord({"household", activity(mine)}));
            marker.setValue("familyID", uuidText(QUuid::createUuid()));
            awaitCloud(m_parent.container->privateDatabase().saveRecord(marker));
        }
        // With "destination" the child still names this computer as its device, yet the pending
        // move alone ends the assignment. With "other device" the binding itself points away.
        if (change == "destination" || change == "other device") {
            (change == "destination" ? child.destination : child.device) = QUuid::createUuid();
            setRecordPayload(record, child.toJson());
            awaitCloud(m_parent.container->privateDatabase().saveRecord(record));
        }
        // zoneShare replaces the member's permission on the existing share, so the computer does
        // not have to accept again. Unlike the control zone, the activity zone needs ReadWrite.
        if (change == "activity read-only")
            awaitCloud(m_parent->zoneShare(activity(mine), {{m_mac.account, Permission::ReadOnly}}));
        if (change == "activity public") {
            // The share record is saved directly, leaving its members as they were. Public access
            // by itself is the cause of the refusal.
            CloudShare open = share(activity(mine));
            open.setPublicPermission(Permission::ReadOnly);
            awaitCloud(m_parent.container->privateDatabase().saveRecord(open.record()));
        }
        QCOMPARE(inactiveBindingOf([&] { assignment(); }), message);
    }

    // Set up by hand because pairComputer() would accept both shares; here the computer accepts
    // only the control zone.
    void unacceptedShareIsRefused()
    {
        HouseholdCloud::makeDeviceZones(m_parent, m_device, m_family);
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(m_child), control(mine),
                                   childOn(m_child, m_device).toJson());
        HouseholdCloud::accept(m_mac, *awaitCloud(m_parent->zoneShare(control(mine), {{m_mac.account, Permission::ReadOnly}})));
        awaitCloud(m_parent->zoneShare(activity(mine), {{m_mac.account, Permission::ReadWrite}}));
        // Not accepted, the activity zone is not even visible to the computer.
        QVERIFY(!inactiveBindingOf([&] { assignment(); }).isEmpty());
    }

    void computerOnTheParentsAccountChecksNoShare()
    {
        HouseholdCloud::makeDeviceZones(m_parent, m_device, m_family);
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(m_child), control(mine),
                                   childOn(m_child, m_device).toJson());
        // The placeholder as owner means the zones are the account's own. No share is ever made in
        // this test, and the assignment is still read.
        const MacAssignment read = awaitCloud(m_parent->macAssignment(m_device, m_family, m_child, mine));
        QVERIFY(!read.isSharedZone());
        const PairedMacEndpoint endpoint = *awaitCloud(m_parent->pairedEndpoint(m_device));
        QCOMPARE(endpoint, (PairedMacEndpoint{m_family, m_device, activity(mine)}));
    }

    void endpointOfASharedComputer()
    {
        // Without any device zone in reach the endpoint is empty, not a failure, so an unpaired
        // computer is an ordinary state.
        QVERIFY(!awaitCloud(m_mac->pairedEndpoint(m_device)));
        pairComputer();
        QCOMPARE(*awaitCloud(m_mac->pairedEndpoint(m_device)), (PairedMacEndpoint{m_family, m_device, activity(m_parent.account)}));
        // The remembered owner is used without walking the shared zones.
        m_mac.defaults->set("household.deviceOwner." + m_mac.account, m_parent.account);
        QCOMPARE(awaitCloud(m_mac->pairedEndpoint(m_device))->activity, activity(m_parent.account));
    }

    void endpointWaitsForBothInvitations()
    {
        // One accepted invitation out of two is a failure with its own sentence, in contrast to
        // none (an empty result) and both (an endpoint).
        HouseholdCloud::makeDeviceZones(m_parent, m_device, m_family);
        HouseholdCloud::accept(m_mac, *awaitCloud(m_parent->zoneShare(control(mine), {{m_mac.account, Permission::ReadOnly}})));
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_mac->pairedEndpoint(m_device)); }),
                 QStringLiteral("请先接受这台电脑的两份设备邀请。"));
    }

    void endpointWithAMarkerThatNamesNoHouseholdIsNone()
    {
        HouseholdCloud::makeDeviceZones(m_parent, m_device, m_family);
        CloudRecord marker = awaitCloud(m_parent.container->privateDatabase().fetchRecord({"household", control(mine)}));
        // A family id that cannot be read counts as no endpoint and raises nothing.
        marker.setValue("familyID", QStringLiteral("not-a-uuid"));
        awaitCloud(m_parent.container->privateDatabase().saveRecord(marker));
        QVERIFY(!awaitCloud(m_parent->pairedEndpoint(m_device)));
    }

    void twoInvitingHouseholdsAreAmbiguous()
    {
        pairComputer();
        FamilyAccount otherParent = m_cloud->open();
        // Both households use the same device id, so their control zones have equal names and
        // differ only in the owner. The second control zone alone is enough to make the lookup
        // ambiguous.
        HouseholdCloud::makeDeviceZones(otherParent, m_device, QUuid::createUuid());
        const auto url = awaitCloud(otherParent->zoneShare(DeviceZones::control(m_device, mine), {{m_mac.account, Permission::ReadOnly}}));
        HouseholdCloud::accept(m_mac, *url);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_mac->pairedEndpoint(m_device)); }),
                 QStringLiteral("发现多个家庭邀请，请重新打开目标家庭的邀请。"));
        // A zone that was shared and then deleted does not count.
        awaitCloud(otherParent.container->privateDatabase().deleteZone(DeviceZones::control(m_device, mine)));
        // Only the zone name is passed in, and the owner is what the lookup has to find. With the
        // other parent's zone deleted, a single match remains.
        QCOMPARE(*awaitCloud(m_mac->sharedZone(control(mine).zoneName)), control(m_parent.account));
    }
};

// Q_OBJECT is used in a .cpp here, so the generated .moc has to be included after the class.
KIVORA_REGISTER_TEST(HouseholdZonesTest)
#include "HouseholdZonesTest.moc"
