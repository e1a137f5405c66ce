// Reading the parents' household from a real cloud folder: the owner's zone, the second
// parent's shared view, the older family's upgrade, and the zone index behind the children.
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Permission = CloudShareParticipant::Permission;

namespace {

// No owner is named, which means the current account's own zone. Seen from the second parent the
// same zone carries the first parent's account as owner, as secondParentReadsTheSharedHousehold
// checks.
const CloudZoneID parentsZone(QStringLiteral("KivoraParents"));

// A child with more stored than the household list shows. The id is new on each call, so two
// children may share a name and still be separate records.
HouseholdChild fullChild(const QString &name)
{
    HouseholdChild child{QUuid::createUuid(), name};
    child.generation = 1;
    child.revision = 1;
    child.learning = LearningSettings{4, true, std::nullopt};
    // The rules are changed in place without being assigned first, which relies on a new
    // HouseholdChild already holding default rules.
    child.rewardRules->paused = true;
    return child;
}

QStringList namesOf(const QList<HouseholdChild> &children)
{
    QStringList names;
    for (const HouseholdChild &child : children)
        names << child.name;
    return names;
}

} // namespace

// The tests write raw records through the account's private database and read them back through
// its FamilyPairing, so the writing side of the pairing code is not needed to prepare a case. Qt
// Test calls init and cleanup around each test function and each data row, which gives every case
// a cloud of its own.
class HouseholdReadsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    // One id for the lifetime of the test object. Cases can share it because the cloud behind them
    // is replaced each time.
    const QUuid m_family = QUuid::createUuid();

    /// The owner's household zone with its directory and `children`.
    void makeHousehold(const QList<HouseholdChild> &children)
    {
        // The zone has to exist before a record can be saved into it.
        awaitCloud(m_parent.container->privateDatabase().saveZone(parentsZone));
        HouseholdCloud::saveRecord(m_parent, "KVHousehold", "household", parentsZone, Directory{m_family, "我们家", {}}.toJson());
        QList<CloudRecord> records;
        for (const HouseholdChild &child : children) {
            CloudRecord record("KVChild", CloudRecordID(uuidText(child.id), parentsZone));
            setRecordPayload(record, child.toJson());
            records << record;
        }
        // All children go up in one call. With an empty list the call is left out, and the
        // household consists of its directory alone, as the `confirmation` test needs.
        if (!records.isEmpty())
            awaitCloud(m_parent.container->privateDatabase().modifyRecords(records, {}));
    }

    // Turns "no household" into an exception, which fails the test at once instead of
    // dereferencing an empty optional. Tests that expect none call household() themselves.
    // `status` describes an older family and lets the read upgrade it.
    Household read(FamilyAccount &side, std::optional<FamilyStatus> status = std::nullopt)
    {
        const std::optional<Household> household = awaitCloud(side->household(status));
        if (!household)
            throw std::runtime_error("no household");
        return *household;
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
    }

    // Runs after a failed test as well. The account was opened from m_cloud, so it is released
    // first.
    void cleanup()
    {
        m_parent = {};
        m_cloud.reset();
    }

    // The stored order is Lily, Amy, Lily and the expected one Amy, Lily, Lily: by name first,
    // then by id for equal names.
    void ownerReadsTheHouseholdInListOrderAndSummaryForm()
    {
        const QList<HouseholdChild> children{fullChild("Lily"), fullChild("Amy"), fullChild("Lily")};
        makeHousehold(children);
        // Leaves a remembered owner that names another account. The parent's own household must
        // still be found and reported as owned, whatever this setting says.
        m_parent.defaults->set("household.parentOwner." + awaitCloud(m_parent->accountRecordName()), QStringLiteral("_other"));
        const Household household = read(m_parent);
        QCOMPARE(household.id, m_family);
        QCOMPARE(household.name, QStringLiteral("我们家"));
        QVERIFY(household.owner);
        QCOMPARE(household.cloudOwner, m_parent.account);
        QCOMPARE(household.zone, parentsZone);
        QCOMPARE(namesOf(household.children), (QStringList{"Amy", "Lily", "Lily"}));
        // The ids are random, so the order of the two children named Lily can only be checked
        // relative to each other, by the text of their ids.
        QVERIFY(uuidText(household.children[1].id) < uuidText(household.children[2].id));
        for (const HouseholdChild &child : household.children) {
            // The settings and rules were stored but must not appear in the list. The pause does
            // survive: fullChild sets it in the rules alone, and it is read back here as
            // viewingPaused.
            QVERIFY(!child.learning && !child.rewardRules);
            QCOMPARE(child.viewingPaused, true);
        }
        QVERIFY(!household.parentLink && !household.secondParent);
        QVERIFY(household.problems.isEmpty());
    }

    void accountWithoutAHouseholdGetsNone()
    {
        QVERIFY(!awaitCloud(m_parent->household()));
        FamilyStatus notAFamily;
        // This text is not a UUID, so the status cannot name a family to upgrade, although its
        // child id is well formed.
        notAFamily.familyID = QStringLiteral("family-1");
        notAFamily.childID = uuidText(QUuid::createUuid());
        QVERIFY(!awaitCloud(m_parent->household(notAFamily)));
        // Fetching the zone has to fail: neither of the two reads may create the parents' zone as
        // a side effect.
        QVERIFY(cloudFailure(m_parent.container->privateDatabase().fetchZone(parentsZone)));
    }

    void secondParentReadsTheSharedHousehold()
    {
        makeHousehold({fullChild("小明")});
        FamilyAccount second = m_cloud->open();
        awaitCloud(second->accountRecordName());
        // The share names the second account as a participant with write permission. Its link must
        // be accepted before the read, because a shared zone shows up for a participant after
        // acceptance.
        const auto url = awaitCloud(m_parent->zoneShare(parentsZone, {{second.account, Permission::ReadWrite}}));
        HouseholdCloud::accept(second, *url);

        const Household seen = read(second);
        QVERIFY(!seen.owner);
        QCOMPARE(seen.cloudOwner, m_parent.account);
        // The second parent addresses the zone by the same name plus the owner's account. Using
        // parentsZone as it stands would mean a zone of the second parent's own.
        QCOMPARE(seen.zone, CloudZoneID(parentsZone.zoneName, m_parent.account));
        QCOMPARE(namesOf(seen.children), QStringList{"小明"});
        QCOMPARE(seen.parentLink, url);
        QCOMPARE(seen.secondParent, second.account);
        // The owner's view names the same second parent.
        QCOMPARE(read(m_parent).secondParent, second.account);

        // A remembered owner is read without walking the shared zones.
        second.defaults->set("household.parentOwner." + second.account, m_parent.account);
        QCOMPARE(read(second).id, m_family);
        second.defaults->set("household.parentOwner." + second.account, QStringLiteral("_someone"));
        // A remembered owner is binding for the second parent: the accepted share is still there,
        // yet a wrong owner gives no household instead of a search through the shared zones. In
        // the owner's test above, a wrong value does no harm.
        QVERIFY(!awaitCloud(second->household()));
    }

    void olderFamilyIsUpgradedOnce_data()
    {
        QTest::addColumn<bool>("initialValues");
        QTest::newRow("with the older family's settings") << true;
        QTest::newRow("without them") << false;
    }

    // The family is known from its status alone, and the first read creates the household from it.
    // Depending on the row, an older zone supplies the child's first settings and rules or is
    // absent.
    void olderFamilyIsUpgradedOnce()
    {
        QFETCH(bool, initialValues);
        FamilyStatus status;
        status.family = QStringLiteral("小明的家");
        status.child = QStringLiteral("小明");
        status.familyID = uuidText(m_family);
        // Lower case on purpose: the upgrade has to store the child under the normalised id,
        // whatever the spelling in the status.
        status.childID = uuidText(QUuid::createUuid()).toLower();
        RewardRules rules;
        rules.weekdayMinutes = 15;
        if (initialValues) {
            const CloudZoneID older(QStringLiteral("FamilyControl"));
            awaitCloud(m_parent.container->privateDatabase().saveZone(older));
            CloudRecord family("KVFamily", CloudRecordID("family", older));
            // The older record holds each set of settings as serialized JSON in a field of its
            // own, unlike the household records with their single payload.
            family.setValue("initialLearning", Json::serialize(LearningSettings{5, std::nullopt, false}.toJson()));
            family.setValue("initialRules", Json::serialize(rules.toJson()));
            awaitCloud(m_parent.container->privateDatabase().saveRecord(family));
        }
        const Household household = read(m_parent, status);
        QCOMPARE(household.id, m_family);
        QCOMPARE(household.name, status.family);
        QCOMPARE(namesOf(household.children), QStringList{"小明"});

        // Fetched under the upper-case form of the id. A record stored under the lower-case text
        // of the status would not be found here.
        const CloudRecord childRecord = awaitCloud(m_parent.container->privateDatabase().fetchRecord(
            {uuidText(QUuid::fromString(status.childID)), parentsZone}));
        const HouseholdChild child = decodeRecordPayload<HouseholdChild>(childRecord);
        // With the older values the child starts at grade 5 and input method off. Without them it
        // starts at grade 3 with no choices made, and the rules are default-constructed.
        QCOMPARE(child.learning, (initialValues ? LearningSettings{5, std::nullopt, false} : LearningSettings{3, std::nullopt, std::nullopt}));
        QCOMPARE(child.rewardRules, initialValues ? rules : RewardRules());
        QCOMPARE(child.generation, 1);
        QCOMPARE(child.revision, 1);
        // The household exists now: a second read does not upgrade again.
        QCOMPARE(read(m_parent, status).children.size(), 1);
    }

    void unreadableChildIsLeftOutWithAProblemLine()
    {
        makeHousehold({fullChild("小明"), fullChild("小红")});
        // A payload whose name is a number and which has no id. The record's own name is what the
        // problem line has to mention.
        const CloudRecord broken = HouseholdCloud::saveRecord(m_parent, "KVChild", "BROKEN", parentsZone, QJsonObject{{"name", 3}});
        const Household household = read(m_parent);
        QCOMPARE(namesOf(household.children), (QStringList{"小明", "小红"}));
        QCOMPARE(household.problems.size(), 1);
        QVERIFY(household.problems.first().contains("BROKEN"));
        // A record's change tag changes with each save, so an equal tag shows that the read
        // neither rewrote nor repaired the broken record. The fetch itself shows that it was not
        // deleted.
        QCOMPARE(awaitCloud(m_parent.container->privateDatabase().fetchRecord(broken.recordID())).recordChangeTag(),
                 broken.recordChangeTag());
    }

    // The rows fail at different stages: a member of the wrong type, text that ends before the
    // JSON does, and a well-formed name of 300 characters that is longer than allowed.
    void aBadChildBetweenTwoGoodOnesIsLeftOutAndLoggedOnce_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("name as a number") << Json::serialize(QJsonObject{{"name", 3}});
        QTest::newRow("payload not JSON") << QByteArray("{\"name\": ");
        QTest::newRow("name beyond the bound") << Json::serialize(QJsonObject{{"name", QString(300, u'名')}});
    }

    void aBadChildBetweenTwoGoodOnesIsLeftOutAndLoggedOnce()
    {
        QFETCH(QByteArray, payload);
        // Named to sort between the two good children, in the parents' own household zone.
        HouseholdChild first = fullChild("小明");
        HouseholdChild second = fullChild("小红");
        first.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
        second.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000003"));
        makeHousehold({first, second});
        CloudRecord broken("KVChild", CloudRecordID(QStringLiteral("00000000-0000-4000-8000-000000000002"), parentsZone));
        // Written as raw bytes and not through setRecordPayload, which takes JSON and could not
        // store the row that is no JSON.
        broken.setValue("payload", payload);
        awaitCloud(m_parent.container->privateDatabase().saveRecord(broken));

        // Must stand before the read that logs. Qt Test also fails the case if an announced
        // message does not arrive, so this line demands the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A zone record was skipped: 00000000-0000-4000-8000-000000000002"));
        QCOMPARE(namesOf(read(m_parent).children), (QStringList{"小明", "小红"}));
        // The line stays while the record does; the log has it once.
        QTest::failOnWarning(QRegularExpression("A zone record was skipped"));
        // From here on a matching warning fails the test. The second read goes through the same
        // pairing object, meets the same broken record and must report it in `problems` without
        // logging it again.
        const Household again = read(m_parent);
        QCOMPARE(namesOf(again.children), (QStringList{"小明", "小红"}));
        QCOMPARE(again.problems.size(), 1);
        QVERIFY(again.problems.first().contains("00000000-0000-4000-8000-000000000002"));
    }

    // Follows one saved index through a restart, deletions, expired change tokens and a damaged
    // checkpoint. After the deletions the answer must stay at 249 children each time.
    void indexFollowsTheZoneAcrossRestarts()
    {
        QList<HouseholdChild> children;
        // The number is padded to three digits, so child 7 is named 孩子007.
        for (int i = 0; i < 250; ++i)
            children << fullChild(QStringLiteral("孩子%1").arg(i, 3, 10, QLatin1Char('0')));
        makeHousehold(children);
        // A record of another type in the same zone. The count below must be 250, not 251.
        HouseholdCloud::saveRecord(m_parent, "KVNote", "note", parentsZone, QJsonObject());
        QCOMPARE(awaitCloud(m_parent->records("KVChild", parentsZone)).size(), 250);

        // A new start with the same settings continues from the saved checkpoint.
        m_parent.pairing = std::make_unique<FamilyPairing>(*m_parent.container, *m_parent.defaults);
        const CloudRecordID gone(uuidText(children[7].id), parentsZone);
        // Deletes one child and the note together. The child lowers the count to 249; the deletion
        // of a record of another type must not take anything else away.
        awaitCloud(m_parent.container->privateDatabase().modifyRecords({}, {gone, CloudRecordID("note", parentsZone)}));
        QList<CloudRecord> read = awaitCloud(m_parent->records("KVChild", parentsZone));
        QCOMPARE(read.size(), 249);
        QVERIFY(std::none_of(read.begin(), read.end(), [&](const CloudRecord &r) { return r.recordID() == gone; }));
        // A listed record carries its payload and no other field.
        QCOMPARE(read.first().allKeys(), QStringList{"payload"});

        // Outdated tokens: the zone is read again from the start.
        CloudFaults(m_cloud->folder()).expireChangeTokens();
        // A full reread replaces the index. Adding to the old one could count children twice or
        // keep the deleted one.
        QCOMPARE(awaitCloud(m_parent->records("KVChild", parentsZone)).size(), 249);

        // A checkpoint that does not decode counts as empty.
        const QString key = "family.index.v2." + m_parent.account + ".__defaultOwner__.KivoraParents.KVChild";
        // Shows that the key spelled out above is the one the pairing really writes. Without this
        // check, a changed key would let the next lines damage nothing and the test would still
        // pass.
        QVERIFY(m_parent.defaults->contains(key));
        m_parent.defaults->set(key, QByteArray("{\"token\":\"AA==\"}"));
        // A new pairing has nothing in memory, so it has to begin from the damaged value in the
        // settings.
        m_parent.pairing = std::make_unique<FamilyPairing>(*m_parent.container, *m_parent.defaults);
        QCOMPARE(awaitCloud(m_parent->records("KVChild", parentsZone)).size(), 249);
    }

    void childDeletedMeanwhileIsSkippedAndALostAnswerFails()
    {
        const HouseholdChild first = fullChild("小明");
        makeHousehold({first, fullChild("小红")});
        CloudFaults faults(m_cloud->folder());
        // The zone lists the child, but fetching it reports an unknown item, as when it is deleted
        // between the two steps. That counts as a deletion, and the other child is still returned.
        faults.failRecord(CloudOperation::FetchRecords, uuidText(first.id), CloudErrorCode::UnknownItem);
        QCOMPARE(namesOf(read(m_parent).children), QStringList{"小红"});
        // Now results are missing without any error. This cannot be taken for a deletion, or
        // children would silently vanish from the list, so the whole read fails with a sentence.
        faults.dropResults(CloudOperation::FetchRecords);
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->records("KVChild", parentsZone)); }),
                 QStringLiteral("共享区记录读取不完整。"));
    }

    void confirmation()
    {
        makeHousehold({});
        Household household = read(m_parent);
        QCOMPARE(awaitCloud(m_parent->confirmHousehold(household)).directory.id, m_family);
        // The household in the cloud stays as it was; the caller's copy now has another id, as
        // after a switch to a different family.
        household.id = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->confirmHousehold(household)); }),
                 QStringLiteral("家庭已变化，请刷新。"));
        // The copy still has the wrong id from the step above, yet the answer is the sentence
        // about the authorisation: a missing directory is noticed before the ids are compared.
        awaitCloud(m_parent.container->privateDatabase().modifyRecords({}, {CloudRecordID("household", parentsZone)}));
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_parent->confirmHousehold(household)); }),
                 QStringLiteral("家庭授权已变化，请刷新。"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc file is included after it.
// Without that include its meta-object code would be missing at link time.
KIVORA_REGISTER_TEST(HouseholdReadsTest)
#include "HouseholdReadsTest.moc"
