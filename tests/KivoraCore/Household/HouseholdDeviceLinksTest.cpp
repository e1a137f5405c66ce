// The household creator keeps the computers' device zones, their shares and links, and the
// second parent, on a real cloud folder; an older computer joins its zones through the upgrade
// links its parent left in the older family zone; the parents' device pass takes over an older
// computer, keeps the links, lets the second parent join every device share and spreads the
// admin PIN copy.
#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::test;
using Permission = CloudShareParticipant::Permission;

namespace {

// Owner name for zones as the parent sees them in their own private database. Other accounts have
// to name the same zones with m_parent.account as owner, as publishKey() does.
const QString linksOwner = QString::fromLatin1(CloudZoneID::currentUserDefaultName);
const QString membersMoved = QStringLiteral("家长成员已更新，正在重新同步。");

/// Records what the household asked of the followers, in order; fails the call named `failOn`.
class RecordingFollowers : public HouseholdAccessFollowers {
public:
    QStringList calls;
    // A prefix of the recorded text, such as "playback" or "files". Empty means that no call
    // fails; record() has to check for that first, because every string starts with the empty one.
    QString failOn;

    QCoro::Task<void> keepPlaybackKey(Household, HouseholdDevice device, CloudZoneID control, QStringList readers) override
    {
        // The readers are joined as they come, so an empty entry stays visible: parent, computer
        // and an empty third reader give "[parent,mac,]".
        record(QStringLiteral("playback %1 %2 [%3]").arg(device.name, control.zoneName, readers.join(QLatin1Char(','))));
        co_return;
    }
    QCoro::Task<void> updateFileLibraryAccess(Household household, HouseholdChild child) override
    {
        // A household without a second parent is written as "-", which keeps it apart from one
        // whose second parent is an empty string.
        record(QStringLiteral("files %1 %2").arg(child.name, household.secondParent.value_or(QStringLiteral("-"))));
        co_return;
    }

private:
    void record(const QString &call)
    {
        // Recorded before the failure is thrown, so a call that fails still shows up in `calls`.
        calls.append(call);
        if (!failOn.isEmpty() && call.startsWith(failOn))
            throw PairingFailure(QStringLiteral("跟随记录保存失败。"));
    }
};

// Each slot plays three accounts on a folder of its own: m_parent created the household, m_mac is
// the computer's account and m_second the other parent. The helpers drive the pairing of one side,
// and the checks then read the cloud itself: share members, record fields and change tags. An
// unchanged change tag is the proof that a step wrote nothing.
class HouseholdDeviceLinksTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    FamilyAccount m_mac;
    FamilyAccount m_second;
    RecordingFollowers m_followers;
    // A snapshot, not a live view. After a step that changes the directory a slot calls reread(),
    // or it goes on with the older state; staleHouseholdIsRefused() relies on exactly that
    // difference.
    Household m_household;
    // Made once for the test object and so the same in every slot. That causes no clash, because
    // init() starts each slot on a new cloud folder.
    const QUuid m_device = QUuid::createUuid();

    // Needs a household in the cloud, since the result is dereferenced unchecked; init() creates
    // one before a slot runs.
    void reread() { m_household = *awaitCloud(m_parent->household()); }

    // Registers the computer with no links. They appear only once a pass such as refresh() has
    // made the shares and the slot has called reread(). `legacy` marks an older computer, which
    // also gets an upgrade record in the older family zone.
    void addComputer(const QUuid &id, const QString &account, bool legacy = false, const QString &name = "书房")
    {
        const HouseholdDevice device{id, name, account, {}, legacy};
        awaitCloud(m_parent->registerDevice(device, m_household));
        reread();
    }

    CloudRecord householdRecord() const
    {
        return awaitCloud(m_parent.container->privateDatabase().fetchRecord({"household", m_household.zone}));
    }

    // Looks up the zone-wide share record under its fixed name in the parent's private database.
    // Empty when the zone has no such record, so a test can use it to check that nothing was
    // shared.
    std::optional<CloudShare> share(const CloudZoneID &zone) const
    {
        const auto read = awaitCloud(m_parent->record(CloudShare::zoneWideShareRecordName, zone,
                                                      m_parent.container->privateDatabase()));
        return read ? CloudShare::fromRecord(*read) : std::nullopt;
    }

    /// The share's members besides its owner: record name to permission.
    FamilyPairing::Allowed members(const CloudZoneID &zone) const
    {
        FamilyPairing::Allowed found;
        if (const auto read = share(zone)) {
            for (const CloudShareParticipant &participant : read->participants()) {
                if (participant.role != CloudShareParticipant::Role::Owner)
                    found.insert(participant.userRecordName.value_or("?"), participant.permission);
            }
        }
        return found;
    }

    // `secondParent` is the member the caller believes is stored, given as an account record name
    // and not as an e-mail address. The default says there is none, so after setSecondParent() the
    // account has to be passed or the pass is refused.
    void refresh(const std::optional<QString> &secondParent = std::nullopt)
    {
        awaitCloud(m_parent->refreshDeviceLinks(m_household, m_parent.account, secondParent));
    }

    /// The older family zone of the parent, shared read-only with the computer's account.
    void shareOlderFamilyZone()
    {
        const CloudZoneID older("FamilyControl");
        awaitCloud(m_parent.container->privateDatabase().saveZone(older));
        // The share is made first because its URL is what the computer accepts. Without this step
        // the computer's account could not read the upgrade record in that zone.
        HouseholdCloud::accept(m_mac, *awaitCloud(m_parent->zoneShare(older, {{m_mac.account, Permission::ReadOnly}})));
    }

    CloudZoneID olderZone() const { return CloudZoneID("FamilyControl"); }

    // A status that meets every condition for taking upgrade links: another account, a receipt and
    // a PIN binding. The binding names the older zone with the parent as owner, since the computer
    // sees it as someone else's zone. upgradeLinksAreReadOnlyForAnOlderComputerOnAnotherAccount()
    // removes one condition at a time.
    FamilyStatus olderStatus() const
    {
        FamilyStatus status;
        status.sameAccount = false;
        status.receipt = Date(1000);
        status.pinBinding = PINBinding{"admin", uuidText(m_device), CloudZoneID("FamilyControl", m_parent.account),
                                       std::nullopt};
        return status;
    }

    void addChild(const QString &name)
    {
        awaitCloud(m_parent->addChild(name, m_household));
        reread();
    }

    /// The older pairing of the computer `installation` that carries `child`.
    FamilyStatus passStatus(const QString &installation, const QUuid &child) const
    {
        // `installation` is plain text and not a QUuid, so that a test can also pass something
        // like "mac-1" that names no computer.
        FamilyStatus status;
        status.mac = QStringLiteral("旧电脑");
        status.installation = installation;
        status.childID = uuidText(child);
        status.childAccount = m_mac.account;
        status.receipt = Date(1000);
        return status;
    }

    // Reads the child's own record from the cloud, so the result is current even when m_household
    // is not; only the id and the zone come from the snapshot.
    HouseholdChild storedChild(const QUuid &id) const
    {
        const CloudRecord record = awaitCloud(m_parent.container->privateDatabase().fetchRecord({uuidText(id), m_household.zone}));
        return decodeRecordPayload<HouseholdChild>(record);
    }

    HouseholdChild firstChild() const { return storedChild(m_household.children.first().id); }

    /// The second parent on the household, with the household as they read it.
    /// The public key in the key record of `device`'s activity zone, as the parent reads it.
    std::optional<QByteArray> publishedKey(const QUuid &device) const
    {
        // The parent owns this zone, hence linksOwner. The result is empty both when the key
        // record does not exist and when it has no key field of that type.
        const CloudZoneID activity = DeviceZones::activity(device, linksOwner);
        const auto read = awaitCloud(m_parent->record(BackupAsset::keyRecordName, activity, m_parent->database(activity)));
        return read ? read->valueAs<QByteArray>(BackupAsset::keyField) : std::nullopt;
    }

    /// Writes `key` into the key record of `device`'s activity zone as `writer`.
    void publishKey(FamilyAccount &writer, const QUuid &device, const QByteArray &key)
    {
        // Compares addresses, so `writer` has to be the member m_parent itself to count as the
        // owner. For any other side the zone is named by the parent's account.
        const CloudZoneID activity = DeviceZones::activity(device, &writer == &m_parent ? linksOwner : m_parent.account);
        // Goes on from the record already in the zone, if there is one, and replaces only its key
        // field. A new record is made just for a zone that has none.
        auto record = awaitCloud(writer->record(BackupAsset::keyRecordName, activity, writer->database(activity)));
        if (!record)
            record = CloudRecord(BackupAsset::keyRecordType, CloudRecordID(BackupAsset::keyRecordName, activity));
        record->setValue(BackupAsset::keyField, key);
        awaitCloud(writer->saveRecord(*record));
    }

    Household joinSecondParent()
    {
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        // The invitation link is stored with the household, so parentLink is only there after this
        // second read.
        reread();
        awaitCloud(m_second->acceptHouseholdInvitation(*m_household.parentLink, true, std::nullopt));
        // Read through the second parent's pairing, so it carries their view, where `owner` is
        // false. Passes run by m_second need this one and not m_household.
        return *awaitCloud(m_second->household());
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_mac = m_cloud->open();
        m_second = m_cloud->open();
        // The addresses are what setSecondParent() looks accounts up by. The computer's account
        // gets none, since it is addressed by its record name throughout.
        awaitCloud(m_parent.container->setEmailAddress("mama@example.com"));
        awaitCloud(m_mac->accountRecordName());
        awaitCloud(m_second.container->setEmailAddress("baba@example.com"));
        // Clears the calls and failOn left by the slot before. The object itself stays in place,
        // so the pointer handed to the pairing on the next line remains valid for the whole slot.
        m_followers = RecordingFollowers();
        m_parent->setAccessFollowers(&m_followers);
        m_household = HouseholdCloud::createHousehold(m_parent);
    }

    void cleanup()
    {
        // The accounts go before the cloud, because destroying HouseholdCloud destroys its
        // QTemporaryDir, which removes the folder their containers and settings files are on.
        m_second = {};
        m_mac = {};
        m_parent = {};
        m_cloud.reset();
    }

    void householdWithoutComputersWritesNothing()
    {
        // The change tag of the directory record changes with a save, so the same tag before and
        // after shows that the pass did not write it, not even with equal content.
        const QString before = householdRecord().recordChangeTag();
        refresh();
        QCOMPARE(householdRecord().recordChangeTag(), before);
        QVERIFY(m_followers.calls.isEmpty());
    }

    void newComputerGetsItsZonesSharesAndLinks()
    {
        addComputer(m_device, m_mac.account);
        refresh();
        reread();
        const HouseholdDevice device = m_household.devices.first();
        const CloudZoneID control = DeviceZones::control(m_device, linksOwner);
        const CloudZoneID activity = DeviceZones::activity(m_device, linksOwner);
        // keys() of a QMap come in sorted order, so "activity" stands before "control" whichever
        // share was made first.
        QCOMPARE(device.links.keys(), QStringList({"activity", "control"}));
        QCOMPARE(device.links.value("control"), share(control)->url()->toString());
        QCOMPARE(device.links.value("activity"), share(activity)->url()->toString());
        // The computer may only read what the parents put in its control zone, but has to write
        // its own activity zone. The maps are compared whole, so a surplus member would fail here
        // too.
        QCOMPARE(members(control), FamilyPairing::Allowed({{m_mac.account, Permission::ReadOnly}}));
        QCOMPARE(members(activity), FamilyPairing::Allowed({{m_mac.account, Permission::ReadWrite}}));
        for (const CloudZoneID &zone : {control, activity}) {
            const CloudRecord marker = awaitCloud(m_parent.container->privateDatabase().fetchRecord({"household", zone}));
            QCOMPARE(marker.recordType(), QStringLiteral("KVDeviceFamily"));
            QCOMPARE(marker.valueAs<QString>("familyID"), uuidText(m_household.id));
        }
        // One playback call and no file call, since the household has no child. The comma before
        // the closing bracket is the empty third reader, the place of the missing second parent.
        QCOMPARE(m_followers.calls,
                 QStringList({"playback 书房 " + control.zoneName + " [" + m_parent.account + "," + m_mac.account + ",]"}));

        // The computer accepts both links as its own device invitations.
        for (const QString &link : device.links)
            awaitCloud(m_mac->acceptHouseholdInvitation(QUrl(link), false, m_device));
        // Joining leaves the owner's account in the computer's settings under a key that ends in
        // the computer's own account. Other tests use the same key to tell whether the computer
        // has joined.
        QCOMPARE(m_mac.defaults->optionalString("household.deviceOwner." + m_mac.account), m_parent.account);
        // The next pass takes the signing key the computer published on joining.
        refresh();
        reread();
        QCOMPARE(m_household.devices.first().signingKey, publishedKey(m_device));

        // A further pass over the unchanged household writes no directory.
        const QString before = householdRecord().recordChangeTag();
        // The share is watched as well as the directory: a pass that saved the same members again
        // would leave the directory alone but still change this tag.
        const QString shareBefore = share(control)->record().recordChangeTag();
        refresh();
        QCOMPARE(householdRecord().recordChangeTag(), before);
        QCOMPARE(share(control)->record().recordChangeTag(), shareBefore);
    }

    // Two computers on one account are compared. For m_device the parent writes the key record
    // before the computer joins, and for `joined` the computer's account writes it. Both are then
    // joined by m_mac, so the writer of the key record is what sets them apart.
    void signingKeyIsTakenOnceAndOnlyFromTheComputersAccount()
    {
        const QUuid joined = QUuid::createUuid();
        addComputer(m_device, m_mac.account);
        addComputer(joined, m_mac.account, false, "客厅");
        refresh();
        // Rereads the household on each call, so the answer is that of the latest pass. Empty
        // stands both for a computer without a key and for one that is not listed.
        const auto signingKeyOf = [&](const QUuid &device) -> std::optional<QByteArray> {
            reread();
            for (const HouseholdDevice &listed : m_household.devices) {
                if (listed.id == device)
                    return listed.signingKey;
            }
            return std::nullopt;
        };

        // A key record the parents' own account wrote is not the computer's.
        publishKey(m_parent, m_device, Crypto::ed25519PublicKey(QByteArray(32, 'p')));
        // The computer's own account publishes its key on joining: taken on the next pass.
        reread();
        // m_household is read again just before, because the links were stored by the refresh
        // above. Each link is accepted with the id of the computer it was listed under.
        for (const HouseholdDevice &listed : m_household.devices) {
            for (const QString &link : listed.links)
                awaitCloud(m_mac->acceptHouseholdInvitation(QUrl(link), false, listed.id));
        }
        const QByteArray first = Crypto::ed25519PublicKey(QByteArray(32, 'a'));
        // Written after joining and before the next pass, so the pass finds `first` in the zone
        // and not a key published while joining. The keys are derived from fixed seeds, 32 times
        // 'p', 'a' or 'b', which makes them differ from each other and repeat from run to run.
        publishKey(m_mac, joined, first);
        refresh();
        QCOMPARE(signingKeyOf(m_device), std::nullopt);
        QCOMPARE(signingKeyOf(joined), first);

        // A key published later, by the same account, replaces nothing.
        publishKey(m_mac, joined, Crypto::ed25519PublicKey(QByteArray(32, 'b')));
        // The zone now holds the key from seed 'b', while the directory must keep the one from
        // seed 'a': a key once taken stays.
        refresh();
        QCOMPARE(signingKeyOf(joined), first);
    }

    void computerOnTheCallersAccountIsNotOnItsOwnShares()
    {
        addComputer(m_device, m_parent.account);
        refresh();
        reread();
        // The computer shares the owner's account and there is no second parent, so nobody is left
        // to share with. The pass then makes neither a share nor a link, rather than a share
        // without members.
        QVERIFY(m_household.devices.first().links.isEmpty());
        QVERIFY(!share(DeviceZones::control(m_device, linksOwner)));

        // With a second parent, only they are on the shares.
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        reread();
        // The computer's account is the owner of these zones and therefore missing from members().
        // No refresh() is called in this half: setSecondParent() makes the shares and stores both
        // links itself.
        const FamilyPairing::Allowed onlySecond{{m_second.account, Permission::ReadWrite}};
        QCOMPARE(members(DeviceZones::control(m_device, linksOwner)), onlySecond);
        QCOMPARE(members(DeviceZones::activity(m_device, linksOwner)), onlySecond);
        QCOMPARE(m_household.devices.first().links.size(), 2);
    }

    void secondParentJoinsTheHouseholdAndEveryComputer()
    {
        addComputer(m_device, m_mac.account);
        awaitCloud(m_parent->addChild("小明", m_household));
        awaitCloud(m_parent->addChild("小红", m_household));
        reread();
        // Drops what the setup may have recorded, so that the list compared below holds the calls
        // of setSecondParent() alone.
        m_followers.calls.clear();
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        QCOMPARE(members(m_household.zone), FamilyPairing::Allowed({{m_second.account, Permission::ReadWrite}}));
        const CloudZoneID control = DeviceZones::control(m_device, linksOwner);
        QCOMPARE(members(control), FamilyPairing::Allowed({{m_mac.account, Permission::ReadOnly},
                                                           {m_second.account, Permission::ReadWrite}}));
        QCOMPARE(members(DeviceZones::activity(m_device, linksOwner)),
                 FamilyPairing::Allowed({{m_mac.account, Permission::ReadWrite}, {m_second.account, Permission::ReadWrite}}));
        // The order matters: first the playback key of the computer with its three readers, then
        // one file call for each child in the order they were added.
        const QStringList expected{"playback 书房 " + control.zoneName + " [" + m_parent.account + "," + m_mac.account + ","
                                       + m_second.account + "]",
                                   "files 小明 " + m_second.account, "files 小红 " + m_second.account};
        QCOMPARE(m_followers.calls, expected);

        // The second parent accepts the household invitation and reads the household.
        reread();
        QCOMPARE(m_household.secondParent, m_second.account);
        awaitCloud(m_second->acceptHouseholdInvitation(*m_household.parentLink, true, std::nullopt));
        QCOMPARE(awaitCloud(m_second->household())->id, m_household.id);

        // Adding the same parent again changes no membership.
        const QString shareTag = share(m_household.zone)->record().recordChangeTag();
        // m_household was read after the first call and already names this parent, so the request
        // matches the stored state and the tag shows that the share was not saved again.
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        QCOMPARE(share(m_household.zone)->record().recordChangeTag(), shareTag);
    }

    void addressesThatNameNoOtherParentAreRefused_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("the creator's own address") << "mama@example.com";
        QTest::newRow("an address of no account") << "nobody@example.com";
    }

    void addressesThatNameNoOtherParentAreRefused()
    {
        QFETCH(QString, email);
        const QString before = householdRecord().recordChangeTag();
        // The address has to be checked before anything is written. The three checks below cover
        // what an early write would leave: a share on the household zone, a changed directory or a
        // call to the followers.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->setSecondParent(email, m_household)); }),
                 QStringLiteral("请使用另一位家长的 iCloud 邮箱。"));
        QVERIFY(!share(m_household.zone));
        QCOMPARE(householdRecord().recordChangeTag(), before);
        QVERIFY(m_followers.calls.isEmpty());
    }

    void secondParentCannotManageParents()
    {
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        reread();
        awaitCloud(m_second->acceptHouseholdInvitation(*m_household.parentLink, true, std::nullopt));
        // The refusal has to be tested with the household as the second parent reads it, because
        // `owner` belongs to the reader's view; m_household would carry the creator's.
        const Household joined = *awaitCloud(m_second->household());
        QVERIFY(!joined.owner);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_second->setSecondParent(std::nullopt, joined)); }),
                 QStringLiteral("只有家庭创建者可以管理家长成员。"));
        QCOMPARE(members(m_household.zone), FamilyPairing::Allowed({{m_second.account, Permission::ReadWrite}}));
    }

    void anotherSecondParentReplacesTheFirstOnlyAfterRemoval()
    {
        addComputer(m_device, m_mac.account);
        FamilyAccount third = m_cloud->open();
        awaitCloud(third.container->setEmailAddress("nainai@example.com"));
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        reread();
        // The third account exists and its address is known, so the refusal comes from the place
        // being taken. It uses the same sentence as an address that names no other parent.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->setSecondParent(QStringLiteral("nainai@example.com"), m_household)); }),
                 QStringLiteral("请使用另一位家长的 iCloud 邮箱。"));

        // Removing leaves only the owner on every share, then the new parent can be added.
        awaitCloud(m_parent->setSecondParent(std::nullopt, m_household));
        QVERIFY(members(m_household.zone).isEmpty());
        QCOMPARE(members(DeviceZones::control(m_device, linksOwner)), FamilyPairing::Allowed({{m_mac.account, Permission::ReadOnly}}));
        QCOMPARE(members(DeviceZones::activity(m_device, linksOwner)), FamilyPairing::Allowed({{m_mac.account, Permission::ReadWrite}}));
        // Removal changes the readers, so the playback key has to follow again. The household has
        // no child, which is why the last call is a playback call and not one for files.
        QVERIFY(m_followers.calls.last().startsWith(QStringLiteral("playback ")));
        reread();
        // The cleared member has to reach the directory as well as the shares. The reread also
        // gives the next call a household without a second parent; with the older snapshot it
        // would be stale.
        QCOMPARE(m_household.secondParent, std::nullopt);
        awaitCloud(m_parent->setSecondParent(QStringLiteral("nainai@example.com"), m_household));
        QCOMPARE(members(m_household.zone), FamilyPairing::Allowed({{third.account, Permission::ReadWrite}}));
    }

    void staleHouseholdIsRefused()
    {
        // Copied by value before the change: the copy says there is no second parent while the
        // cloud has one.
        const Household stale = m_household;
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        // Read before the second parent was added on another device.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->setSecondParent(std::nullopt, stale)); }),
                 QStringLiteral("家长成员已变化，请刷新后重新确认。"));
        QCOMPARE(members(m_household.zone), FamilyPairing::Allowed({{m_second.account, Permission::ReadWrite}}));
    }

    void refreshWithAnOutdatedSecondParentIsRefused()
    {
        addComputer(m_device, m_mac.account);
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        reread();
        QCOMPARE(pairingFailureOf([&] { refresh(std::nullopt); }), membersMoved);
        // A wrong account is refused just like none at all, so the value is compared and not
        // merely tested for presence. The last call passes the stored account and has to go
        // through without throwing.
        QCOMPARE(pairingFailureOf([&] { refresh(m_mac.account); }), membersMoved);
        refresh(m_second.account);
    }

    void olderComputerFindsItsLinksInTheOlderFamilyZone()
    {
        shareOlderFamilyZone();
        // The last argument makes it an older computer, which is the reason the refresh also
        // leaves its links in the family zone it can already read.
        addComputer(m_device, m_mac.account, true);
        refresh();
        reread();
        const QMap<QString, QString> links = m_household.devices.first().links;
        const QString name = "upgrade-" + uuidText(m_device);
        const CloudRecord upgrade = awaitCloud(m_parent.container->privateDatabase().fetchRecord({name, olderZone()}));
        QCOMPARE(upgrade.recordType(), QStringLiteral("KVDeviceLinks"));
        QCOMPARE(HouseholdDevice::linksFromJson(recordPayloadJson(upgrade)), links);
        // The links have not changed, so the second pass must leave the upgrade record alone; its
        // tag is compared with the one from the first pass.
        refresh();
        QCOMPARE(awaitCloud(m_parent.container->privateDatabase().fetchRecord({name, olderZone()})).recordChangeTag(),
                 upgrade.recordChangeTag());

        // The computer accepts both invitations from there and then reads its endpoint.
        awaitCloud(m_mac->acceptUpgradeLinks(olderStatus(), m_device));
        QCOMPARE(m_mac.defaults->optionalString("household.deviceOwner." + m_mac.account), m_parent.account);
        for (const QString &link : links) {
            // Asked through the computer's container, because the status in the metadata is that
            // of the account that fetches it.
            const CloudShareMetadata metadata = awaitCloud(m_mac.container->fetchShareMetadata(QUrl(link)));
            QCOMPARE(metadata.participantStatus, CloudShareParticipant::AcceptanceStatus::Accepted);
        }
        QCOMPARE(awaitCloud(m_mac->pairedEndpoint(m_device))->family, m_household.id);
        // Accepted already: a later pass goes through again without a failure.
        awaitCloud(m_mac->acceptUpgradeLinks(olderStatus(), m_device));
    }

    void staleUpgradeLinksAreRewrittenAndBrokenOnesStopThePass()
    {
        shareOlderFamilyZone();
        addComputer(m_device, m_mac.account, true);
        const QString name = "upgrade-" + uuidText(m_device);
        // Holds one outdated link where the refresh has two current ones to store. The comparison
        // below is with the whole map, so the old "control" value has to be replaced and
        // "activity" added.
        HouseholdCloud::saveRecord(m_parent, "KVDeviceLinks", name, olderZone(), QJsonObject{{"control", "https://old.example/x"}});
        refresh();
        reread();
        const CloudRecord upgrade = awaitCloud(m_parent.container->privateDatabase().fetchRecord({name, olderZone()}));
        QCOMPARE(HouseholdDevice::linksFromJson(recordPayloadJson(upgrade)), m_household.devices.first().links);

        CloudRecord broken = upgrade;
        // A number where a link has to be text. The payload is still valid JSON, so it is the
        // decoding of the links that fails, once for the parent's pass and once for the computer.
        setRecordPayload(broken, QJsonObject{{"control", 7}});
        awaitCloud(m_parent.container->privateDatabase().saveRecord(broken));
        // The pass reads the stored links before it decides whether to write, so a record it
        // cannot decode stops it with an error and is not silently overwritten.
        QVERIFY_THROWS_EXCEPTION(DecodingError, refresh());
        QVERIFY_THROWS_EXCEPTION(DecodingError, awaitCloud(m_mac->acceptUpgradeLinks(olderStatus(), m_device)));
    }

    void upgradeLinksAreReadOnlyForAnOlderComputerOnAnotherAccount_data()
    {
        // Names the one condition to break: 0 to 2 change the status, 3 leaves out the upgrade
        // record.
        QTest::addColumn<int>("change");
        QTest::newRow("same account") << 0;
        QTest::newRow("no receipt") << 1;
        QTest::newRow("no PIN binding") << 2;
        QTest::newRow("no upgrade record") << 3;
    }

    void upgradeLinksAreReadOnlyForAnOlderComputerOnAnotherAccount()
    {
        QFETCH(int, change);
        shareOlderFamilyZone();
        addComputer(m_device, m_mac.account, true);
        // In the other three rows the refresh runs and the links are there to be taken, so only
        // the status can be what holds the computer back.
        if (change != 3)
            refresh();
        FamilyStatus status = olderStatus();
        if (change == 0)
            status.sameAccount = true;
        if (change == 1)
            status.receipt.reset();
        if (change == 2)
            status.pinBinding.reset();
        // Nothing is thrown in these cases: the call returns quietly, and the missing owner entry
        // in the computer's settings shows that no invitation was accepted.
        awaitCloud(m_mac->acceptUpgradeLinks(status, m_device));
        QVERIFY(!m_mac.defaults->contains("household.deviceOwner." + m_mac.account));
    }

    void upgradeLinkOfAnotherComputerFailsAfterTheFirstIsAccepted()
    {
        shareOlderFamilyZone();
        const QUuid other = QUuid::createUuid();
        addComputer(m_device, m_mac.account);
        addComputer(other, m_mac.account, false, "客厅");
        refresh();
        reread();
        // The computers are listed in the order they were added, so index 0 is m_device and index
        // 1 the other one.
        const QString own = m_household.devices.at(0).links.value("control");
        const QString foreign = m_household.devices.at(1).links.value("activity");
        // Keys in map order: "a" first, "b" second.
        HouseholdCloud::saveRecord(m_parent, "KVDeviceLinks", "upgrade-" + uuidText(m_device), olderZone(),
                                   QJsonObject{{"a", own}, {"b", foreign}});
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_mac->acceptUpgradeLinks(olderStatus(), m_device)); }),
                 QStringLiteral("邀请和这台电脑的安装标识不匹配。"));
        // The first link stays accepted although the second is refused: links are handled one
        // after another and the earlier acceptance is not taken back.
        QCOMPARE(awaitCloud(m_mac.container->fetchShareMetadata(QUrl(own))).participantStatus,
                 CloudShareParticipant::AcceptanceStatus::Accepted);
        QCOMPARE(awaitCloud(m_mac.container->fetchShareMetadata(QUrl(foreign))).participantStatus,
                 CloudShareParticipant::AcceptanceStatus::Pending);
    }

    void failedFollowerStopsTheRefreshAndTheNextPassCompletesIt()
    {
        addComputer(m_device, m_mac.account);
        m_followers.failOn = QStringLiteral("playback");
        const QString before = householdRecord().recordChangeTag();
        QCOMPARE(pairingFailureOf([&] { refresh(); }), QStringLiteral("跟随记录保存失败。"));
        // Shows the order inside a pass: the share exists already, the follower then fails, and
        // the directory with the links would have come after it. A failed pass therefore stores no
        // links, and running it again completes the work.
        QCOMPARE(householdRecord().recordChangeTag(), before);
        QVERIFY(share(DeviceZones::control(m_device, linksOwner)));
        m_followers.failOn.clear();
        refresh();
        reread();
        QCOMPARE(m_household.devices.first().links.size(), 2);
    }

    // --- The parents' device pass ---------------------------------------------------------

    void olderComputerIsTakenOverAndLinkedOnTheNextPass()
    {
        addChild("小明");
        const FamilyStatus status = passStatus(uuidText(m_device), m_household.children.first().id);
        // The child is in the household, the installation is a UUID and the computer is not listed
        // yet. That makes this pass register the computer and place the child on it, and do no
        // more.
        awaitCloud(m_parent->maintainDevices(m_household, status));
        reread();
        QCOMPARE(m_household.devices.size(), 1);
        const HouseholdDevice taken = m_household.devices.first();
        // Built from the status: the id is the installation, the name is `mac` and the account is
        // childAccount. The final true marks it as an older computer, and its links are still
        // empty.
        QCOMPARE(taken, (HouseholdDevice{m_device, "旧电脑", m_mac.account, {}, true}));
        QCOMPARE(firstChild().device, m_device);
        // Nothing else in this pass: no device zones yet.
        QVERIFY(!awaitCloud(m_parent->record("household", DeviceZones::control(m_device, linksOwner),
                                             m_parent.container->privateDatabase())));

        // The same status again: the computer is listed and the child placed, so the links follow.
        awaitCloud(m_parent.container->privateDatabase().saveZone(CloudZoneID("FamilyControl")));
        awaitCloud(m_parent->maintainDevices(m_household, status));
        reread();
        QCOMPARE(m_household.devices.first().links.size(), 2);
        QVERIFY(awaitCloud(m_parent->record("upgrade-" + uuidText(m_device), CloudZoneID("FamilyControl"),
                                            m_parent.container->privateDatabase())));
    }

    void statusThatNamesNoChildOrComputerLeadsToTheRefresh_data()
    {
        QTest::addColumn<bool>("knownChild");
        QTest::addColumn<QString>("installation");
        QTest::newRow("unknown child") << false << uuidText(QUuid::createUuid());
        QTest::newRow("installation is no UUID") << true << "mac-1";
    }

    void statusThatNamesNoChildOrComputerLeadsToTheRefresh()
    {
        QFETCH(bool, knownChild);
        QFETCH(QString, installation);
        addChild("小明");
        const HouseholdDevice device{m_device, "书房", m_mac.account, {}, false};
        awaitCloud(m_parent->registerDevice(device, m_household));
        reread();
        const QUuid child = knownChild ? m_household.children.first().id : QUuid::createUuid();
        // Neither row can lead to a takeover, so the pass goes on to the links. The checks show
        // both halves: the listed computer gets its two links, while no computer is added and the
        // child stays unplaced.
        awaitCloud(m_parent->maintainDevices(m_household, passStatus(installation, child)));
        reread();
        QCOMPARE(m_household.devices.size(), 1);
        QCOMPARE(m_household.devices.first().links.size(), 2);
        QCOMPARE(firstChild().device, std::nullopt);
    }

    void adminPINCopyFollowsThePass()
    {
        const HouseholdDevice device{m_device, "书房", m_mac.account, {}, false};
        awaitCloud(m_parent->registerDevice(device, m_household));
        reread();
        const QByteArray verifier = "{\"digest\":\"x\",\"salt\":\"y\"}";
        // The record's name is the scope of the household's PIN binding and it lies in the
        // household zone, where the pass looks for the verifier it copies.
        CloudRecord pin("KVAdminPIN", CloudRecordID(m_household.pinBinding().scope, m_household.zone));
        pin.setValue("verifier", verifier);
        awaitCloud(m_parent.container->privateDatabase().saveRecord(pin));
        // A single pass does it all here: it makes the device zones with their markers and puts
        // the verifier on the control marker. No refresh() is needed before.
        awaitCloud(m_parent->maintainDevices(m_household, std::nullopt));
        const auto marker = awaitCloud(m_parent->record("household", DeviceZones::control(m_device, linksOwner),
                                                        m_parent.container->privateDatabase()));
        QCOMPARE(marker->valueAs<QByteArray>("verifier"), verifier);
    }

    void secondParentJoinsEveryDeviceShare()
    {
        const HouseholdDevice device{m_device, "书房", m_mac.account, {}, false};
        awaitCloud(m_parent->registerDevice(device, m_household));
        reread();
        const Household joined = joinSecondParent();
        // Both links are there without a refresh(), because setSecondParent() inside
        // joinSecondParent() has already made the device shares.
        QCOMPARE(joined.devices.first().links.size(), 2);
        // Run as the second parent with their own view of the household; accepting the device
        // shares is their part of the pass, which the owner's side cannot do for them.
        awaitCloud(m_second->maintainDevices(joined, std::nullopt));
        for (const QString &link : joined.devices.first().links) {
            const CloudShareMetadata metadata = awaitCloud(m_second.container->fetchShareMetadata(QUrl(link)));
            QCOMPARE(metadata.participantStatus, CloudShareParticipant::AcceptanceStatus::Accepted);
        }
        // Accepted already: the next pass goes through again.
        awaitCloud(m_second->maintainDevices(joined, std::nullopt));
    }

    void secondParentWithAReadOnlyDeviceShareIsNotReady()
    {
        const HouseholdDevice device{m_device, "书房", m_mac.account, {}, false};
        awaitCloud(m_parent->registerDevice(device, m_household));
        reread();
        Household joined = joinSecondParent();
        const CloudZoneID activity = DeviceZones::activity(m_device, linksOwner);
        // Saves the share again with the same two members but the second parent reduced to
        // reading. `joined` was read before that, so the pass learns of it from the share and not
        // from the household.
        awaitCloud(m_parent->zoneShare(activity, {{m_mac.account, Permission::ReadWrite}, {m_second.account, Permission::ReadOnly}}));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_second->maintainDevices(joined, std::nullopt)); }),
                 QStringLiteral("家长的设备访问权限尚未就绪。"));
    }

    void oneChildsFailureDoesNotStopTheOthers()
    {
        const QUuid other = QUuid::createUuid();
        addComputer(m_device, m_mac.account);
        addComputer(other, m_mac.account, false, "客厅");
        refresh();
        for (const char *name : {"A", "B", "C"})
            addChild(name);
        // A has just left m_device, whose withdrawal needs a backup the child record lacks;
        // B lives on its second computer, whose seed backup is missing too; C is on none.
        const auto place = [&](int index, const std::function<void(HouseholdChild &)> &change) {
            CloudRecord record = awaitCloud(m_parent.container->privateDatabase().fetchRecord(
                {uuidText(m_household.children.at(index).id), m_household.zone}));
            HouseholdChild child = decodeRecordPayload<HouseholdChild>(record);
            change(child);
            setRecordPayload(record, child.toJson());
            awaitCloud(m_parent.container->privateDatabase().saveRecord(record));
            return child;
        };
        const HouseholdChild a = place(0, [&](HouseholdChild &child) { child.previousDevice = m_device; });
        place(1, [&](HouseholdChild &child) {
            // With a second generation the child is not new on this computer: the step needs a
            // seed backup from before the move, and none was stored.
            child.device = other;
            child.generation = 2;
        });
        // Puts A's record into the control zone of the computer it left, so that there is
        // something to withdraw. The withdrawal then fails on the missing backup.
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(a.id),
                                   DeviceZones::control(m_device, linksOwner), a.toJson());
        reread();
        const QString untouched = awaitCloud(m_parent.container->privateDatabase().fetchRecord(
                                                 {uuidText(m_household.children.at(2).id), m_household.zone}))
                                      .recordChangeTag();
        // Failures come back as lines of child name and reason, in the order of the children, and
        // are not thrown. The untouched tag of C shows that a child with nothing to do is not
        // written either.
        QCOMPARE(awaitCloud(m_parent->maintainDevices(m_household, std::nullopt)),
                 (QStringList{"A：换机备份尚未就绪。", "B：正在等待换机备份。"}));
        QCOMPARE(awaitCloud(m_parent.container->privateDatabase().fetchRecord(
                                {uuidText(m_household.children.at(2).id), m_household.zone}))
                     .recordChangeTag(),
                 untouched);
    }

    void eachChildThatCannotBePassedGetsItsProblemLine_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none failing") << QStringList{"ok", "ok", "ok"} << QStringList{};
        QTest::newRow("undecodable child record") << QStringList{"broken", "ok", "ok"} << QStringList{"A"};
        QTest::newRow("command that can never succeed")
            << QStringList{"ok", "never", "ok"} << QStringList{"B：正在等待换机备份。"};
        QTest::newRow("two failing children")
            << QStringList{"broken", "ok", "never"} << QStringList{"A", "C：正在等待换机备份。"};
    }

    // "ok": placed on the computer; "broken": its record no longer decodes; "never": a second
    // generation whose backup the parents never got, so its step is refused on every pass.
    // A line of only the name stands for that child's decoding error.
    void eachChildThatCannotBePassedGetsItsProblemLine()
    {
        QFETCH(QStringList, faults);
        QFETCH(QStringList, expected);
        // The computer gets its zones and links first, so that the pass below has only the
        // children to deal with and its problem lines come from them alone.
        addComputer(m_device, m_mac.account);
        refresh();
        const QStringList names{"A", "B", "C"};
        for (const QString &name : names)
            addChild(name);
        CloudDatabase database = m_parent.container->privateDatabase();
        const auto childRecord = [&](int index) {
            return awaitCloud(database.fetchRecord({uuidText(m_household.children.at(index).id), m_household.zone}));
        };
        for (int index = 0; index < names.size(); ++index) {
            CloudRecord record = childRecord(index);
            HouseholdChild child = decodeRecordPayload<HouseholdChild>(record);
            child.device = m_device;
            // Raises a revision of 0 to 1 and leaves a higher one alone. The generation on the
            // next line tells the rows apart: "never" gets 2, the others 1.
            child.revision = std::max<qint64>(child.revision, 1);
            child.generation = faults.at(index) == QLatin1String("never") ? 2 : 1;
            setRecordPayload(record, child.toJson());
            awaitCloud(database.saveRecord(record));
        }
        // Read while all three records still decode. The ids and the order used further down come
        // from this snapshot, so the broken records cannot disturb them.
        reread();
        QHash<int, QString> tags;
        for (int index = 0; index < names.size(); ++index) {
            if (faults.at(index) != QLatin1String("broken"))
                continue;
            CloudRecord record = childRecord(index);
            // A number cannot be the id of a child, so decoding the record fails. The tag after
            // this save is kept, to show later that the pass did not write over the record.
            setRecordPayload(record, QJsonObject{{"id", 5}});
            tags.insert(index, awaitCloud(database.saveRecord(record)).recordChangeTag());
        }

        const QStringList problems = awaitCloud(m_parent->maintainDevices(m_household, std::nullopt));

        // The count is compared first, because the loop reads `problems` at the indexes of
        // `expected`.
        QCOMPARE(problems.size(), expected.size());
        for (int line = 0; line < expected.size(); ++line) {
            if (expected.at(line).contains(QStringLiteral("：")))
                QCOMPARE(problems.at(line), expected.at(line));
            else
                QVERIFY2(problems.at(line).startsWith(expected.at(line) + QStringLiteral("：")) && problems.at(line).size() > 2,
                         qPrintable(problems.at(line)));
        }
        const CloudZoneID control = DeviceZones::control(m_device, linksOwner);
        for (int index = 0; index < names.size(); ++index) {
            const QString name = uuidText(m_household.children.at(index).id);
            const bool placed = awaitCloud(m_parent->record(name, control, database)).has_value();
            // The assigned copy must be in the control zone for "ok" and absent for the two
            // faults, which also shows that a failure before or after a child does not keep it
            // from being placed.
            QCOMPARE(placed, faults.at(index) == QLatin1String("ok"));
            if (tags.contains(index))
                QCOMPARE(childRecord(index).recordChangeTag(), tags.value(index));
        }
    }
    // The program's own followers: the playback key follows the readers, the study-file
    // access follows the second parent.
    void programFollowersKeepThePlaybackKeyAndTheFileAccess()
    {
        // Replaces the recording followers set in init(), so from here on the calls lead to real
        // records and m_followers sees none of them.
        m_parent->followFamilyAccess();
        addComputer(m_device, m_mac.account);
        awaitCloud(m_parent->addChild("小明", m_household));
        reread();
        const CloudZoneID control = DeviceZones::control(m_device, linksOwner);
        const QString requestsName = "video-cache-requests-" + uuidText(m_household.id);
        // Reads the request record anew on each call and dereferences it unchecked, so it may be
        // used only after a refresh() has written the record.
        const auto requests = [&] {
            return *awaitCloud(m_parent->record(requestsName, control, m_parent->database(control)));
        };
        refresh();
        const CloudRecord first = requests();
        QCOMPARE(first.recordType(), QStringLiteral("KVVideoCacheRequests"));
        const DeviceCacheRequests written = decodeRecordPayload<DeviceCacheRequests>(first);
        QCOMPARE(written.family, m_household.id);
        QCOMPARE(written.device, m_device);
        QCOMPARE(written.playbackKey->size(), 32);
        // The third member is an empty string and not left out as long as there is no second
        // parent; its account takes that place below.
        QCOMPARE(written.playbackMembers, std::optional<QStringList>({m_parent.account, m_mac.account, QString()}));

        // The same readers: nothing is written.
        refresh();
        QCOMPARE(requests().recordChangeTag(), first.recordChangeTag());

        // A second parent: a new key for the new readers, and the child's files follow.
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        const DeviceCacheRequests renewed = decodeRecordPayload<DeviceCacheRequests>(requests());
        // The key has to change together with the members. If only the list were updated, the key
        // given to the earlier readers would stay in use for the new set.
        QVERIFY(renewed.playbackKey != written.playbackKey);
        QCOMPARE(renewed.playbackKey->size(), 32);
        QCOMPARE(renewed.playbackMembers,
                 std::optional<QStringList>({m_parent.account, m_mac.account, m_second.account}));
        // The file zone belongs to one child of one household, so its name is made from both ids.
        // m_household dates from before the second parent, but these ids have not changed.
        const CloudZoneID files = FamilyPairing::fileZone(m_household.id, m_household.children.first().id, linksOwner);
        const auto access = awaitCloud(m_parent->libraryAccess(files));
        QVERIFY(access);
        QCOMPARE(access->secondParent, std::optional<QString>(m_second.account));

        // A record that names another computer is refused, not overwritten.
        CloudRecord foreign = requests();
        // Keeps the right family and changes only the computer, so the refusal can only come from
        // the device id.
        setRecordPayload(foreign, DeviceCacheRequests{m_household.id, QUuid::createUuid(), {}, {}, {}}.toJson());
        awaitCloud(m_parent->saveRecord(foreign));
        // Passes the stored second parent, since the default would be refused earlier for outdated
        // members and the request record would never be looked at.
        QCOMPARE(pairingFailureOf([&] { refresh(m_second.account); }), QStringLiteral("视频缓存请求与设备不匹配。"));
    }
};

} // namespace

// The class has Q_OBJECT and is defined in this .cpp, so the moc output has to be included at the
// end, after the class definition.
KIVORA_REGISTER_TEST(HouseholdDeviceLinksTest)
#include "HouseholdDeviceLinksTest.moc"
