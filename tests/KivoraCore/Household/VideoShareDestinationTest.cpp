// A household named as a video's destination, and found again from it on a real cloud folder.
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Household/VideoShareDestination.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// No owner is given, so this is the zone as the parent who owns it sees it. A second parent
// reaches it under the owner's record name.
const CloudZoneID householdZone(QStringLiteral("KivoraParents"));

} // namespace

// init() puts one household with one device into the parent's own zone. The tests turn it into a
// VideoShareDestination, then look the household up again from that value after a rename, from a
// second parent's account, or with parts that no longer fit.
class VideoShareDestinationTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    const QUuid m_family = QUuid::createUuid();
    const HouseholdDevice m_device{QUuid::createUuid(), QStringLiteral("书房电脑")};

    // Writes a new household record, so it fits only a zone that has none yet; renameHousehold()
    // is for changing it.
    void saveDirectory(const QUuid &id, const QString &name)
    {
        HouseholdCloud::saveRecord(m_parent, "KVHousehold", "household", householdZone,
                                   Directory{id, name, {m_device}}.toJson());
    }

    void renameHousehold(const QString &name)
    {
        // The stored record is fetched and changed in place because saveRecord refuses a copy that
        // is behind the stored one. init() has saved the household, so the optional holds a value.
        std::optional<CloudRecord> record = awaitCloud(
            m_parent->record(QStringLiteral("household"), householdZone, m_parent->database(householdZone)));
        setRecordPayload(*record, Directory{m_family, name, {m_device}}.toJson());
        awaitCloud(m_parent->saveRecord(*record));
    }

    // Needs the household saved by init(); the result is dereferenced without a check.
    Household ownHousehold()
    {
        return *awaitCloud(m_parent->household());
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        // The zone must exist before saveDirectory() can put a record in it.
        awaitCloud(m_parent.container->privateDatabase().saveZone(householdZone));
        saveDirectory(m_family, QStringLiteral("我们家"));
    }

    void cleanup()
    {
        m_parent = {};
        m_cloud.reset();
    }

    void destinationCodesUnderItsFourKeys()
    {
        const VideoShareDestination destination{m_family, QStringLiteral("我们家"), "_member", "_owner"};
        const QJsonObject json = destination.toJson().toObject();
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order.
        QCOMPARE(json.keys(), (QStringList{"family", "member", "name", "owner"}));
        QCOMPARE(json["family"].toString(), m_family.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(VideoShareDestination::fromJson(json), destination);
        // Every key is required and must be a string: each one in turn is removed, then replaced
        // by the number 7, and both must fail to decode.
        for (const QString &key : json.keys()) {
            QJsonObject missing = json;
            missing.remove(key);
            QVERIFY_THROWS_EXCEPTION(DecodingError, VideoShareDestination::fromJson(missing));
            QJsonObject mistyped = json;
            mistyped.insert(key, 7);
            QVERIFY_THROWS_EXCEPTION(DecodingError, VideoShareDestination::fromJson(mistyped));
        }
        // sameTarget ignores the name while equality includes it. A new name keeps the target but
        // makes the values unequal; a different member makes it another target.
        VideoShareDestination renamed = destination;
        renamed.name = QStringLiteral("新名字");
        QVERIFY(renamed.sameTarget(destination));
        QVERIFY(renamed != destination);
        renamed.member = "_other";
        QVERIFY(!renamed.sameTarget(destination));
    }

    void ownersDestinationResolvesThroughTheOwnZoneAfterARename()
    {
        // The destination is taken before the rename and keeps the old name. The lookup must go by
        // ids and accounts and return the name stored now.
        const VideoShareDestination destination = awaitCloud(m_parent->videoShareDestination(ownHousehold()));
        QCOMPARE(destination.member, m_parent.account);
        QCOMPARE(destination.owner, m_parent.account);
        renameHousehold(QStringLiteral("新的家"));

        const Household found = awaitCloud(m_parent->household(destination));
        QCOMPARE(found.id, m_family);
        QCOMPARE(found.name, QStringLiteral("新的家"));
        QVERIFY(found.owner);
        QCOMPARE(found.cloudOwner, m_parent.account);
        // The destination holds the owner's record name, but for the owner's own account the zone
        // must come back with the placeholder, because the record name would not lead to the
        // private database.
        QCOMPARE(found.zone, householdZone);
        QCOMPARE(found.devices, QList<HouseholdDevice>{m_device});
        QVERIFY(found.children.isEmpty() && !found.parentLink && !found.secondParent);
    }

    void secondParentsDestinationResolvesThroughTheSharedZone()
    {
        FamilyAccount second = m_cloud->open();
        awaitCloud(second->accountRecordName());
        const auto url = awaitCloud(
            m_parent->zoneShare(householdZone, {{second.account, CloudShareParticipant::Permission::ReadWrite}}));
        HouseholdCloud::accept(second, *url);
        // The inner call finds the household through the accepted share, and the destination is
        // built from it. It names the first parent as owner, which leads the later lookup to the
        // shared zone.
        const VideoShareDestination destination =
            awaitCloud(second->videoShareDestination(*awaitCloud(second->household())));
        QCOMPARE(destination.owner, m_parent.account);

        const Household found = awaitCloud(second->household(destination));
        QVERIFY(!found.owner);
        QCOMPARE(found.zone, CloudZoneID(householdZone.zoneName, m_parent.account));
        QCOMPARE(found.id, m_family);
    }

    void resolutionFailsWithItsSentence()
    {
        const VideoShareDestination destination = awaitCloud(m_parent->videoShareDestination(ownHousehold()));
        FamilyAccount stranger = m_cloud->open();
        // The destination names the parent as member, and another account asks. The account is
        // compared first, so the message is about the account and not about access.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(stranger->household(destination)); }),
                 QStringLiteral("iCloud 账户已更改，请在 Kivora 中确认当前家庭。"));

        VideoShareDestination otherFamily = destination;
        otherFamily.family = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->household(otherFamily)); }),
                 QStringLiteral("家庭已更改，请在 Kivora 中确认。"));

        // A second parent who was removed from the share can no longer reach the household.
        VideoShareDestination unshared = destination;
        // With the stranger's own name as member the account check passes, and the family id is
        // still the right one. What remains is that this account cannot reach the owner's zone.
        unshared.member = awaitCloud(stranger->accountRecordName());
        QCOMPARE(pairingFailureOf([&] { awaitCloud(stranger->household(unshared)); }),
                 QStringLiteral("当前账户已无法访问这个家庭。"));
    }
};

KIVORA_REGISTER_TEST(VideoShareDestinationTest)
#include "VideoShareDestinationTest.moc"
