// The household admin PIN's verifier on a real cloud folder: exchanged with the older
// family's PIN record, copied into every computer's control-zone marker, and read there by
// the computer.
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Permission = CloudShareParticipant::Permission;

namespace {

// The owner name a control zone has when seen from the account that owns it.
const QString pinZoneOwner = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

/// The JSON bytes of a verifier whose salt and digest are filled with `fill`.
QByteArray verifierBytes(char fill, qsizetype saltLength = PINVerifier::saltLength)
{
    // Only the salt length can be varied, so a test can build a verifier whose salt is wrong while
    // its digest keeps the right length.
    const PINVerifier verifier{QByteArray(saltLength, fill), QByteArray(PINVerifier::digestLength, fill)};
    return Json::serialize(verifier.toJson());
}

// Three different fills give three different byte strings, so a comparison shows which PIN a
// record received.
const QByteArray pinV1 = verifierBytes('1');
const QByteArray pinV2 = verifierBytes('2');
const QByteArray pinV3 = verifierBytes('3');

} // namespace

class HouseholdAdminPINTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    FamilyAccount m_mac;
    // A copy of the stored household, not a live view: after a change in the cloud it has to be
    // fetched again.
    Household m_household;
    const QUuid m_deviceA = QUuid::createUuid();
    const QUuid m_deviceB = QUuid::createUuid();
    const CloudZoneID m_olderZone{"FamilyControl"};

    CloudDatabase parentDatabase() const { return m_parent.container->privateDatabase(); }

    std::optional<CloudRecord> fetch(const QString &name, const CloudZoneID &zone) const
    {
        // Reads through the parent's private database, whichever account made the change. The
        // result is empty when there is no such record.
        return awaitCloud(m_parent->record(name, zone, parentDatabase()));
    }

    // The record name comes from the household's own binding, while the older family's record has
    // the fixed name family-admin.
    QString adminName() const { return m_household.pinBinding().scope; }
    std::optional<CloudRecord> householdPIN() const { return fetch(adminName(), m_household.zone); }
    std::optional<CloudRecord> olderPIN() const { return fetch("family-admin", m_olderZone); }
    std::optional<CloudRecord> marker(const QUuid &device) const
    {
        // Each computer has its own control zone, and the marker in it has the same name
        // everywhere; the zone tells them apart.
        return fetch("household", DeviceZones::control(device, pinZoneOwner));
    }

    void writeField(const QString &type, const QString &name, const CloudZoneID &zone, const QString &key,
                    const QByteArray &bytes)
    {
        // Starts from the stored record when there is one, so its other fields survive. Setting
        // the household PIN to pinV2 thus leaves legacyVerifier at pinV1, and the next sync can
        // see that the household changed.
        CloudRecord record = fetch(name, zone).value_or(CloudRecord(type, CloudRecordID(name, zone)));
        record.setValue(key, bytes);
        awaitCloud(parentDatabase().saveRecord(record));
    }
    void setHouseholdPIN(const QByteArray &bytes) { writeField("KVAdminPIN", adminName(), m_household.zone, "verifier", bytes); }
    void setOlderPIN(const QByteArray &bytes) { writeField("KVAdminPIN", "family-admin", m_olderZone, "verifier", bytes); }

    FamilyStatus olderStatus() const
    {
        FamilyStatus status;
        // Only the binding is filled in; it points to the record that olderPIN() reads and
        // setOlderPIN() writes.
        status.pinBinding = PINBinding{"family-admin", QString(), m_olderZone, std::nullopt};
        return status;
    }

    void sync(const std::optional<FamilyStatus> &status)
    {
        // Without a status the pass has no older family to exchange with and only serves the
        // computers' markers.
        awaitCloud(m_parent->syncAdminPINVerifiers(m_household, status));
    }

private slots:
    // Runs before each test function and each data row, so no PIN, link or marker carries over
    // from one to the next.
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_mac = m_cloud->open();
        awaitCloud(m_mac->accountRecordName());
        m_household = HouseholdCloud::createHousehold(m_parent);
        // The zone has to exist before setOlderPIN can save a record in it.
        awaitCloud(parentDatabase().saveZone(m_olderZone));
        for (const QUuid &device : {m_deviceA, m_deviceB}) {
            const HouseholdDevice entry{device, "电脑", m_mac.account, {}, false};
            awaitCloud(m_parent->registerDevice(entry, m_household));
        }
        // Registration changed the stored household, so it is read again; the refresh below needs
        // the copy that lists both computers.
        m_household = *awaitCloud(m_parent->household());
        awaitCloud(m_parent->refreshDeviceLinks(m_household, m_parent.account, std::nullopt));
        // Read once more to pick up the links, which later tests take from the device entries.
        m_household = *awaitCloud(m_parent->household());
    }

    void cleanup()
    {
        // The accounts were opened from the cloud, so they are released before it.
        m_mac = {};
        m_parent = {};
        m_cloud.reset();
    }

    void withoutAnyPINNothingIsWritten()
    {
        // The tag changes with each save, so an equal tag shows that the record was not written,
        // even with the same content.
        const QString markerTag = marker(m_deviceA)->recordChangeTag();
        // One pass with an older family that has no PIN and one without an older family; neither
        // may create a record or touch the marker.
        sync(olderStatus());
        sync(std::nullopt);
        QVERIFY(!householdPIN());
        QCOMPARE(marker(m_deviceA)->recordChangeTag(), markerTag);
        QVERIFY(!marker(m_deviceA)->hasValue("verifier"));
    }

    void firstPassTakesTheOlderFamilysPINAndChangesFlowBothWays()
    {
        // legacyVerifier keeps the PIN as it was at the last exchange, and the side that differs
        // from it is the one that changed. With pinV1 exchanged, a household at pinV2 is sent to
        // the older record; with pinV2 exchanged, an older record at pinV3 is taken over.
        setOlderPIN(pinV1);
        sync(olderStatus());
        QCOMPARE(householdPIN()->valueAs<QByteArray>("verifier"), pinV1);
        QCOMPARE(householdPIN()->valueAs<QByteArray>("legacyVerifier"), pinV1);
        QCOMPARE(marker(m_deviceA)->valueAs<QByteArray>("verifier"), pinV1);
        QCOMPARE(marker(m_deviceB)->valueAs<QByteArray>("verifier"), pinV1);

        // Changed in the household: the older record follows and the exchange is marked.
        setHouseholdPIN(pinV2);
        // The older record still equals legacyVerifier, pinV1, so the household's pinV2 wins.
        sync(olderStatus());
        QCOMPARE(olderPIN()->valueAs<QByteArray>("verifier"), pinV2);
        QCOMPARE(householdPIN()->valueAs<QByteArray>("legacyVerifier"), pinV2);
        QCOMPARE(marker(m_deviceB)->valueAs<QByteArray>("verifier"), pinV2);

        // Changed through the older family while the household is as last exchanged.
        setOlderPIN(pinV3);
        // Now the household equals legacyVerifier, pinV2, so the older record's pinV3 comes in.
        sync(olderStatus());
        QCOMPARE(householdPIN()->valueAs<QByteArray>("verifier"), pinV3);
        QCOMPARE(householdPIN()->valueAs<QByteArray>("legacyVerifier"), pinV3);
        QCOMPARE(marker(m_deviceA)->valueAs<QByteArray>("verifier"), pinV3);

        // Nothing changed: no record is saved again.
        const QString householdTag = householdPIN()->recordChangeTag();
        // The tags are taken after the last exchange, when both records, legacyVerifier and the
        // markers all hold pinV3.
        const QString olderTag = olderPIN()->recordChangeTag();
        const QString markerTag = marker(m_deviceA)->recordChangeTag();
        sync(olderStatus());
        QCOMPARE(householdPIN()->recordChangeTag(), householdTag);
        QCOMPARE(olderPIN()->recordChangeTag(), olderTag);
        QCOMPARE(marker(m_deviceA)->recordChangeTag(), markerTag);
    }

    void equalVerifiersWithoutAnExchangeMarkOnlyTheExchange()
    {
        // Both sides hold pinV1 but no exchange is recorded yet. The pass adds legacyVerifier to
        // the household record and has no reason to save the older one.
        setHouseholdPIN(pinV1);
        setOlderPIN(pinV1);
        const QString olderTag = olderPIN()->recordChangeTag();
        sync(olderStatus());
        QCOMPARE(householdPIN()->valueAs<QByteArray>("verifier"), pinV1);
        QCOMPARE(householdPIN()->valueAs<QByteArray>("legacyVerifier"), pinV1);
        QCOMPARE(olderPIN()->recordChangeTag(), olderTag);
    }

    void secondParentDistributesButNeverTouchesTheOlderFamily()
    {
        FamilyAccount second = m_cloud->open();
        // The account gets the address that the first parent then invites.
        awaitCloud(second.container->setEmailAddress("baba@example.com"));
        awaitCloud(m_parent->setSecondParent(QStringLiteral("baba@example.com"), m_household));
        m_household = *awaitCloud(m_parent->household());
        awaitCloud(second->acceptHouseholdInvitation(*m_household.parentLink, true, std::nullopt));
        // The household as the second parent's account sees it; the sync below works on this copy.
        const Household joined = *awaitCloud(second->household());
        // The links give the second parent access to the computers' zones, where the sync has to
        // write the markers.
        for (const HouseholdDevice &device : joined.devices) {
            for (const QString &link : device.links)
                HouseholdCloud::accept(second, QUrl(link));
        }
        // The two PINs differ and no exchange is recorded, so a pass that took part in the
        // exchange would have something to write.
        setHouseholdPIN(pinV2);
        setOlderPIN(pinV1);
        const QString olderTag = olderPIN()->recordChangeTag();
        // The older status is passed on purpose: the older record must stay untouched even though
        // the caller names it.
        awaitCloud(second->syncAdminPINVerifiers(joined, olderStatus()));
        QCOMPARE(olderPIN()->recordChangeTag(), olderTag);
        // No exchange took place, so none may be recorded; otherwise the first parent's next pass
        // would judge by a wrong starting point.
        QVERIFY(!householdPIN()->hasValue("legacyVerifier"));
        QCOMPARE(marker(m_deviceA)->valueAs<QByteArray>("verifier"), pinV2);
        QCOMPARE(marker(m_deviceB)->valueAs<QByteArray>("verifier"), pinV2);
    }

    void computerWithoutMarkerIsPassedOver()
    {
        const QUuid bare = QUuid::createUuid();
        const HouseholdDevice entry{bare, "新电脑", m_mac.account, {}, false};
        // Registered without the refreshDeviceLinks call that init makes for the others, so this
        // computer has no marker yet.
        awaitCloud(m_parent->registerDevice(entry, m_household));
        m_household = *awaitCloud(m_parent->household());
        setHouseholdPIN(pinV1);
        sync(std::nullopt);
        // The sync does not create the missing marker, nor does it stop there: the other computers
        // still get their copy.
        QVERIFY(!marker(bare));
        QCOMPARE(marker(m_deviceB)->valueAs<QByteArray>("verifier"), pinV1);
    }

    void computerReadsItsCopy_data()
    {
        QTest::addColumn<QString>("ownFamily");     // the computer's own zone marker; empty: no zone
        QTest::addColumn<QByteArray>("ownVerifier"); // empty: no field
        // Whether the computer has accepted the household's links before it looks for its PIN.
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("expected"); // "household", "own", "none"
        const QString own = uuidText(QUuid::createUuid());
        QTest::newRow("the remembered owner's zone") << QString() << QByteArray() << true << "household";
        // Both sources are present here, pinV1 from the household and pinV2 in the computer's own
        // zone; the own one is taken.
        QTest::newRow("own zone wins") << own << pinV2 << true << "own";
        QTest::newRow("own marker without verifier") << own << QByteArray() << true << "household";
        // The marker has a verifier but its family is not a UUID, so it is passed over as a whole
        // and the household's copy is used.
        QTest::newRow("own marker with no UUID") << "family" << pinV2 << true << "household";
        QTest::newRow("nothing remembered") << QString() << QByteArray() << false << "none";
    }

    void computerReadsItsCopy()
    {
        QFETCH(QString, ownFamily);
        QFETCH(QByteArray, ownVerifier);
        QFETCH(bool, remembered);
        QFETCH(QString, expected);
        // The household's markers get pinV1 while an own marker holds pinV2, so the verifier that
        // is read shows where it came from.
        setHouseholdPIN(pinV1);
        sync(std::nullopt);
        if (remembered) {
            // The links of the first device are accepted under m_deviceA, the first that init
            // registers.
            for (const QString &link : m_household.devices.first().links)
                awaitCloud(m_mac->acceptHouseholdInvitation(QUrl(link), false, m_deviceA));
        }
        if (!ownFamily.isEmpty()) {
            // The same zone as the parent's control zone for this computer, but saved in the
            // computer's own private database.
            const CloudZoneID own = DeviceZones::control(m_deviceA, pinZoneOwner);
            awaitCloud(m_mac.container->privateDatabase().saveZone(own));
            CloudRecord marker("KVDeviceFamily", CloudRecordID("household", own));
            marker.setValue("familyID", ownFamily);
            // An empty column leaves the field out, which is the case of a marker without a
            // verifier.
            if (!ownVerifier.isEmpty())
                marker.setValue("verifier", ownVerifier);
            awaitCloud(m_mac.container->privateDatabase().saveRecord(marker));
        }
        const auto copy = awaitCloud(m_mac->deviceAdminPIN(m_deviceA));
        if (expected == QLatin1String("none")) {
            QVERIFY(!copy);
            return;
        }
        QVERIFY(copy);
        const bool fromHousehold = expected == QLatin1String("household");
        // The family has to come from the same marker as the verifier: a household ID with the own
        // PIN would be a mix of both.
        QCOMPARE(uuidText(copy->household), fromHousehold ? uuidText(m_household.id) : ownFamily);
        QCOMPARE(Json::serialize(copy->verifier.toJson()), fromHousehold ? pinV1 : pinV2);
    }

    void malformedCopyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("verifier");
        // The verifier itself stays valid and only an extra note of 400000 characters is added, so
        // the size alone can be the reason for the refusal.
        QJsonObject padded = Json::parse(pinV1).toObject();
        padded.insert("note", QString(400000, u'x'));
        QTest::newRow("a 15-byte salt") << verifierBytes('5', 15);
        QTest::newRow("not JSON") << QByteArray("{\"salt\": ");
        QTest::newRow("beyond an inline payload") << Json::serialize(padded);
    }

    void malformedCopyIsRefused()
    {
        QFETCH(QByteArray, verifier);
        // The malformed bytes take the usual way through the household record and the sync into
        // the marker, and are first refused when the computer reads its copy.
        setHouseholdPIN(verifier);
        sync(std::nullopt);
        for (const QString &link : m_household.devices.first().links)
            awaitCloud(m_mac->acceptHouseholdInvitation(QUrl(link), false, m_deviceA));
        // A wrong salt length, broken JSON and too much data all end in this one sentence.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_mac->deviceAdminPIN(m_deviceA)); }),
                 QStringLiteral("家庭管理员 PIN 数据无效。"));
    }
};

KIVORA_REGISTER_TEST(HouseholdAdminPINTest)
#include "HouseholdAdminPINTest.moc"
