// The parent's household cache on disk, tied to the cloud account that saved it.
#include "KivoraCore/Household/HouseholdCache.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using namespace kivora::testing;

namespace {

// Saves a household to the single cache file and loads it back through cloud accounts, checking
// who may read it and what state the file is left in. init clears the file and opens accounts A
// and B on one HouseholdCloud; cleanup releases them and clears it again, so no test sees
// another's file. fileBytes and writeFile reach the raw file to inspect or damage it. Each sample
// household gets a new id, so the tests tell saves apart by their dates.
Household sampleHousehold()
{
    Household household;
    household.id = QUuid::createUuid();
    household.name = QStringLiteral("我们家");
    household.owner = true;
    household.cloudOwner = QStringLiteral("_owner");
    household.children = {sampleChild()};
    household.devices = {HouseholdDevice{QUuid::createUuid(), "书房", "_mac", {{"control", "https://cloud.example/s/1"}}, false}};
    household.zone = CloudZoneID(QStringLiteral("KivoraParents"));
    return household;
}

QByteArray fileBytes()
{
    // A missing or unreadable file comes back as empty bytes, not as a failure.
    QFile file(HouseholdCache::fileURL());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QByteArray &bytes)
{
    // QVERIFY leaves a function with a plain return when it fails, so this helper has to return
    // void.
    QFile file(HouseholdCache::fileURL());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class HouseholdCacheTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_a;
    FamilyAccount m_b;

    std::optional<std::pair<Household, Date>> load(FamilyAccount &side)
    {
        return awaitCloud(HouseholdCache::load(*side.container));
    }

private slots:
    void init()
    {
        HouseholdCache::remove();
        m_cloud = std::make_unique<HouseholdCloud>();
        m_a = m_cloud->open();
        m_b = m_cloud->open();
    }

    void cleanup()
    {
        // The accounts go before the cloud they were opened on.
        m_a = {};
        m_b = {};
        m_cloud.reset();
        HouseholdCache::remove();
    }

    void sameAccountGetsTheHouseholdBackInSummaryForm()
    {
        const Household saved = sampleHousehold();
        awaitCloud(HouseholdCache::save(*m_a.container, saved, Date(731000000.5)));
        // Neither the group nor others may read the file: the mask picks those two bits and the
        // result must be empty.
        QCOMPARE(QFile(HouseholdCache::fileURL()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QJsonObject stored = QJsonDocument::fromJson(fileBytes()).object();
        QVERIFY(!stored.contains("parentLink") && !stored.contains("secondParent"));

        const auto [household, date] = *load(m_a);
        QCOMPARE(date, Date(731000000.5));
        QCOMPARE(household.id, saved.id);
        QCOMPARE(household.name, saved.name);
        QVERIFY(household.owner);
        QCOMPARE(household.cloudOwner, saved.cloudOwner);
        QCOMPARE(household.devices, saved.devices);
        QCOMPARE(household.zone, saved.zone);
        QVERIFY(!household.parentLink && !household.secondParent);
        QCOMPARE(household.children.size(), 1);
        const HouseholdChild &child = household.children.first();
        // The child is not stored in full: what returns equals the summary, so the members checked
        // on the next line are gone although sampleChild sets them.
        QCOMPARE(child.toJson(), sampleChild().summary().toJson());
        QVERIFY(!child.learning && !child.rewardRules && !child.commands && !child.brief && !child.trend && !child.archived);
        QCOMPARE(child.deviceStatus->activity, QStringLiteral("在线"));

        Household linked = saved;
        linked.parentLink = QUrl("https://cloud.example/share/p");
        linked.secondParent = QStringLiteral("_second");
        awaitCloud(HouseholdCache::save(*m_a.container, linked, Date(1)));
        QCOMPARE(load(m_a)->first.parentLink, linked.parentLink);
        QCOMPARE(load(m_a)->first.secondParent, linked.secondParent);
    }

    void anotherAccountGetsNothingAndTheFileStays()
    {
        awaitCloud(HouseholdCache::save(*m_a.container, sampleHousehold(), Date(5)));
        const QByteArray written = fileBytes();
        // B gets nothing, yet A's file is left alone; only B's own save below replaces it, and
        // after that A gets nothing.
        QVERIFY(!load(m_b));
        QCOMPARE(fileBytes(), written);
        awaitCloud(HouseholdCache::save(*m_b.container, sampleHousehold(), Date(6)));
        QCOMPARE(load(m_b)->second, Date(6));
        QVERIFY(!load(m_a));
    }

    void signedOutKeepsNoCache()
    {
        awaitCloud(HouseholdCache::save(*m_a.container, sampleHousehold(), Date(5)));
        CloudFaults(m_cloud->folder()).setAccountStatus(m_a.account, CloudAccountStatus::NoAccount);
        QVERIFY(!load(m_a));
        // With no account, save removes the file from Date(5) instead of writing Date(6). The last
        // save then runs with no file there.
        awaitCloud(HouseholdCache::save(*m_a.container, sampleHousehold(), Date(6)));
        QVERIFY(!QFile::exists(HouseholdCache::fileURL()));
        awaitCloud(HouseholdCache::save(*m_a.container, sampleHousehold(), Date(7)));
    }

    void damagedFileIsIgnoredKeptAndReplaced_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not JSON") << "text";
        QTest::newRow("zone owner missing") << "zoneOwner";
        QTest::newRow("owner as text") << "owner";
        QTest::newRow("identity edited") << "identity";
    }

    void damagedFileIsIgnoredKeptAndReplaced()
    {
        QFETCH(QString, damage);
        awaitCloud(HouseholdCache::save(*m_a.container, sampleHousehold(), Date(5)));
        // Each row changes one member of a good save, so the load fails for that reason alone. The
        // "text" row skips these edits and writes bytes that do not parse.
        QJsonObject stored = QJsonDocument::fromJson(fileBytes()).object();
        if (damage == "zoneOwner")
            stored.remove("zoneOwner");
        if (damage == "owner")
            stored.insert("owner", "true");
        // Still well-formed Base64, but no longer the identity saved for A.
        if (damage == "identity")
            stored.insert("identity", QString::fromLatin1(QByteArray("someone else").toBase64()));
        const QByteArray damaged = damage == "text" ? QByteArray("{not json") : QJsonDocument(stored).toJson();
        writeFile(damaged);
        QVERIFY(!load(m_a));
        // Load leaves the damaged bytes as they are, and the save that follows must work without a
        // readable old file.
        QCOMPARE(fileBytes(), damaged);
        awaitCloud(HouseholdCache::save(*m_a.container, sampleHousehold(), Date(9)));
        QCOMPARE(load(m_a)->second, Date(9));
    }
};

KIVORA_REGISTER_TEST(HouseholdCacheTest)
#include "HouseholdCacheTest.moc"
