// The parents' side adds children and computers and edits a child on a real cloud folder;
// taking a child off its computer carries the computer's last backup along.
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceCode.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using kivora::testing::sampleBackup;

namespace {

bool privateTempIsEmpty()
{
    return QDir(AppPaths::privateTempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
}

QJsonValue assetJson(const CloudRecord &record, const QString &key)
{
    QFile file(record.valueAs<CloudAsset>(key)->filePath);
    file.open(QIODevice::ReadOnly);
    return Json::parse(file.readAll());
}

} // namespace

class HouseholdMembersTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    Household m_household;
    const QUuid m_macA = QUuid::createUuid();
    const QUuid m_macB = QUuid::createUuid();

    QString code(const QUuid &mac, const QString &account) const
    {
        return QStringLiteral("KV2.%1.%2").arg(uuidText(mac), account);
    }

    CloudRecord childRecord(const QUuid &id) const
    {
        return awaitCloud(m_parent.container->privateDatabase().fetchRecord({uuidText(id), m_household.zone}));
    }

    HouseholdChild stored(const QUuid &id) const { return decodeRecordPayload<HouseholdChild>(childRecord(id)); }

    /// A child on computer A whose receipt of generation 1 (with a backup) has been applied.
    HouseholdChild childWithAReport()
    {
        awaitCloud(m_parent->addMac(code(m_macA, m_parent.account), "书房", m_household));
        awaitCloud(m_parent->addMac(code(m_macB, m_parent.account), "客厅", m_household));
        awaitCloud(m_parent->addChild("小明", m_household));
        m_household = *awaitCloud(m_parent->household());
        HouseholdChild child = m_household.children.first();
        awaitCloud(m_parent->editChild(child, m_household, ChildEdit::assign(m_macA)));

        const CloudZoneID activity = DeviceZones::activity(m_macA, m_household.zone.ownerName);
        awaitCloud(m_parent.container->privateDatabase().saveZone(activity));
        CloudRecord receipt("KVTrainingBackup", CloudRecordID(uuidText(child.id), activity));
        receipt.setValue("generation", qint64(1));
        receipt = awaitCloud(m_parent->save(receipt, sampleBackup(1)));

        CloudRecord record = childRecord(child.id);
        HouseholdChild current = decodeRecordPayload<HouseholdChild>(record);
        current.lastReport = receipt.recordChangeTag();
        setRecordPayload(record, current.toJson());
        awaitCloud(m_parent.container->privateDatabase().saveRecord(record));
        return current;
    }

    CloudRecord receiptOf(const HouseholdChild &child) const
    {
        return awaitCloud(m_parent.container->privateDatabase().fetchRecord(
            {uuidText(child.id), DeviceZones::activity(m_macA, m_household.zone.ownerName)}));
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_household = HouseholdCloud::createHousehold(m_parent);
    }

    void cleanup()
    {
        m_parent = {};
        m_cloud.reset();
    }

    void newChild()
    {
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->addChild(" \n ", m_household)); }),
                 QStringLiteral("请填写孩子昵称。"));
        QVERIFY(awaitCloud(m_parent->household())->children.isEmpty());
        awaitCloud(m_parent->addChild("  小明 ", m_household));
        const QList<HouseholdChild> children = awaitCloud(m_parent->household())->children;
        QCOMPARE(children.size(), 1);
        const HouseholdChild child = stored(children.first().id);
        QCOMPARE(child.name, QStringLiteral("小明"));
        QCOMPARE(child.generation, 1);
        QCOMPARE(child.revision, 1);
        QCOMPARE(child.learning, (LearningSettings{3, std::nullopt, std::nullopt}));
        QCOMPARE(child.rewardRules, RewardRules());
        QVERIFY(!child.device && !child.hasPIN && !child.tutorial);
    }

    void computersJoinByTheirDeviceCode()
    {
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->addMac("KV2.nonsense", "书房", m_household)); }),
                 QStringLiteral("请从电脑的「家庭配对」复制完整的本机设备码。"));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->addMac(code(m_macA, "_a"), "  ", m_household)); }),
                 QStringLiteral("请填写电脑名称。"));
        awaitCloud(m_parent->addMac(code(m_macA, "_a.b"), " 书房 ", m_household));
        const CloudRecord first = awaitCloud(m_parent.container->privateDatabase().fetchRecord({"household", m_household.zone}));

        // The same computer again keeps its entry and saves nothing; under another account it is refused.
        awaitCloud(m_parent->addMac(code(m_macA, "_a.b"), "客厅", m_household));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->addMac(code(m_macA, "_c"), "客厅", m_household)); }),
                 QStringLiteral("设备绑定的账户已变化。"));
        const CloudRecord after = awaitCloud(m_parent.container->privateDatabase().fetchRecord({"household", m_household.zone}));
        QCOMPARE(after.recordChangeTag(), first.recordChangeTag());
        const QList<HouseholdDevice> devices = awaitCloud(m_parent->household())->devices;
        QCOMPARE(devices, (QList<HouseholdDevice>{HouseholdDevice{m_macA, "书房", "_a.b", {}, false}}));
    }

    void deviceCodeNamesTheInstallationAndTheAccount()
    {
        const QString made = awaitCloud(m_parent->deviceCode(m_macA));
        QCOMPARE(made, code(m_macA, m_parent.account));
        QCOMPARE(parseDeviceCode(made), (DeviceCode{m_macA, m_parent.account}));
    }

    void editsQuoteTheRevisionTheParentSaw()
    {
        awaitCloud(m_parent->addChild("小明", m_household));
        const HouseholdChild seen = awaitCloud(m_parent->household())->children.first();
        CloudRecord record = childRecord(seen.id);
        QTemporaryDir files;
        QFile asset(files.filePath("backup.json"));
        QVERIFY(asset.open(QIODevice::WriteOnly));
        asset.write("{}");
        asset.close();
        record.setValue("backup", CloudAsset{asset.fileName()});
        awaitCloud(m_parent.container->privateDatabase().saveRecord(record));

        awaitCloud(m_parent->editChild(seen, m_household, ChildEdit::rename("小红")));
        QCOMPARE(stored(seen.id).name, QStringLiteral("小红"));
        QVERIFY(childRecord(seen.id).hasValue("backup"));
        // The other parent's edit from the same revision is refused.
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->editChild(seen, m_household, ChildEdit::rename("小刚"))); }),
                 QStringLiteral("另一位家长已更新设置，请刷新后重新确认。"));
        HouseholdChild stranger = seen;
        stranger.id = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->editChild(stranger, m_household, ChildEdit::resetPIN())); }),
                 QStringLiteral("找不到这个孩子。"));
    }

    void recoveringALostComputerCarriesItsBackup()
    {
        const HouseholdChild child = childWithAReport();
        awaitCloud(m_parent->editChild(child, m_household, ChildEdit::recoverLost(m_macB)));
        const CloudRecord record = childRecord(child.id);
        const HouseholdChild moved = decodeRecordPayload<HouseholdChild>(record);
        QCOMPARE(moved.device, m_macB);
        QCOMPARE(moved.previousDevice, m_macA);
        QCOMPARE(assetJson(record, "backup"), sampleBackup(1).toJson());
        QVERIFY(privateTempIsEmpty());
    }

    void withoutTheCurrentBackupTheChildStays_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no report yet") << "no report" << "请先等待电脑的完整备份。";
        QTest::newRow("receipt rewritten since") << "rewritten" << "找不到本代设备的完整备份。";
        QTest::newRow("receipt of an older generation") << "older" << "找不到本代设备的完整备份。";
        QTest::newRow("receipt without a backup") << "no backup" << "找不到本代设备的完整备份。";
    }

    void withoutTheCurrentBackupTheChildStays()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        HouseholdChild child = childWithAReport();
        CloudRecord receipt = receiptOf(child);
        if (change == "no report") {
            CloudRecord record = childRecord(child.id);
            child.lastReport.reset();
            setRecordPayload(record, child.toJson());
            awaitCloud(m_parent.container->privateDatabase().saveRecord(record));
        }
        if (change == "rewritten")
            receipt.setValue("note", QStringLiteral("again"));
        if (change == "older")
            receipt.setValue("generation", qint64(0));
        if (change == "no backup")
            receipt.removeValue("backup");
        if (change != "no report") {
            receipt = awaitCloud(m_parent.container->privateDatabase().saveRecord(receipt));
            if (change != "rewritten") {
                // The parents applied this very record, so only its content is wrong.
                CloudRecord record = childRecord(child.id);
                child.lastReport = receipt.recordChangeTag();
                setRecordPayload(record, child.toJson());
                awaitCloud(m_parent.container->privateDatabase().saveRecord(record));
            }
        }
        const QString before = childRecord(child.id).recordChangeTag();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->editChild(child, m_household, ChildEdit::unpair())); }), message);
        QCOMPARE(childRecord(child.id).recordChangeTag(), before);
    }

    void backupFileIsRemovedAfterAFailedSave()
    {
        const CloudZoneID zone = m_household.zone;
        CloudRecord record("KVTrainingBackup", CloudRecordID("r", zone));
        const CloudRecord saved = awaitCloud(m_parent->save(record, sampleBackup()));
        QCOMPARE(assetJson(saved, "backup"), sampleBackup().toJson());
        QVERIFY(privateTempIsEmpty());
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->save(record, sampleBackup())); }),
                 QStringLiteral("云端记录刚被更新，请核对最新内容后重试。"));
        QVERIFY(privateTempIsEmpty());
    }
};

KIVORA_REGISTER_TEST(HouseholdMembersTest)
#include "HouseholdMembersTest.moc"
