// Assignment and hand-over on a real cloud folder: the parents' side keeps the computers'
// assigned-child records in step with the child, a computer lists its children with the
// backup to start from, saves its receipts and reports its late wallet.
#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceReceipt.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;
using kivora::testing::ProfileFolder;

namespace {

const QString placeholder = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

// Events built here differ in id and stars alone; the other values are fixed. Tests can therefore
// tell events apart by id and work out a balance from the stars.
WalletEvent ticket(const QString &id, qint64 stars)
{
    return {id, WalletEvent::Kind::adjustment, Date(731000000), QStringLiteral("2024-03-01"), stars, 0,
            QStringLiteral("奖励"), 1, std::nullopt};
}

/// The key of the computer the tests' backups come from.
const QByteArray sendingComputerKey(32, 's');

/// A backup whose wallet holds `events`.
ChildBackup backupWith(const QList<WalletEvent> &events)
{
    // Starts from a minimal history and gives it a reward report, so the wallet holds exactly the
    // given events. The UUID passed below is new on each call, which is why a test that compares
    // backups keeps one object and compares against that instead of building a second.
    TrainingHistory history = TrainingHistory::minimal(false, {}, {});
    history.rewardReport = RewardReport{};
    history.rewardReport->events = events;
    return ChildBackup::make(history, std::nullopt, QUuid::createUuid());
}

// Reads the stored backup file as text, so a failed comparison shows the JSON itself and not just
// two differing paths.
QString fileText(const CloudAsset &asset)
{
    QFile file(asset.filePath);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Each test sets up records as the parents' account, runs one operation and then reads the zones
// back to see what it wrote or left alone. Child records live in the household zone. Each computer
// has a control zone, where the assigned-child record tells it what to do, and an activity zone,
// where it answers with receipts and late-wallet records. Revision, generation and record change
// tags are what the checks turn on: an unchanged tag shows that nothing was saved. init() builds a
// new cloud before each test row, so rows share no records.
class HouseholdAssignmentTest : public QObject {
    Q_OBJECT

private:
    // Declared before the accounts opened from it: members are destroyed in reverse order, so the
    // accounts go first here too, as they do in cleanup().
    std::unique_ptr<HouseholdCloud> m_cloud;
    // Plays the parents' side and also does the set-up writes and the fetches for the checks.
    // m_computer makes the calls under test that belong to a computer: listing assignments, saving
    // receipts and reporting the late wallet.
    FamilyAccount m_parent;
    /// A computer under the parent's own account, with settings of its own.
    FamilyAccount m_computer;
    Household m_household;
    // Both ids stay the same for the life of the test object. init() makes the zones behind them
    // again in each new cloud, so the repeated ids do not carry records from one row to the next.
    const QUuid m_macA = QUuid::createUuid();
    const QUuid m_macB = QUuid::createUuid();
    // Lives as long as the test object, unlike the cloud, so files of earlier rows are still in it
    // and new ones need names that do not collide.
    QTemporaryDir m_files;

    // Where the assigned-child records go. Its name comes from the computer's id, so a check on
    // the wrong computer's zone finds nothing.
    CloudZoneID control(const QUuid &mac) const { return DeviceZones::control(mac, placeholder); }
    // Where the receipts and late-wallet records go, apart from the assignments they answer.
    CloudZoneID activity(const QUuid &mac) const { return DeviceZones::activity(mac, placeholder); }

    // Empty when there is no such record, which the tests use to prove that nothing was written.
    // The database is chosen from the zone, so callers name the zone alone.
    std::optional<CloudRecord> fetch(const QString &name, const CloudZoneID &zone) const
    {
        return awaitCloud(m_parent->record(name, zone, m_parent->database(zone)));
    }

    // Child records, assigned-child records and receipts all use the child's id as record name;
    // the zone alone decides which of them this returns.
    std::optional<CloudRecord> fetch(const HouseholdChild &child, const CloudZoneID &zone) const
    {
        return fetch(uuidText(child.id), zone);
    }

    // The child record must exist, since the result of the fetch is dereferenced unchecked. Reads
    // the household zone, not a computer's copy.
    HouseholdChild storedChild(const HouseholdChild &child) const
    {
        return decodeRecordPayload<HouseholdChild>(*fetch(child, m_household.zone));
    }

    /// The backup fields of a record carrying the backup file `json` of `child`, made in
    /// `generation` and signed with `key`, whose public key the parents name beside it; the
    /// file in the test's folder.
    QMap<QString, CloudValue> backupFileFields(const QByteArray &json, const QUuid &child, qint64 generation,
                                               const QByteArray &key = sendingComputerKey)
    {
        // A random name keeps two backups in one test, or in two rows, from overwriting each
        // other's file.
        const QString path = QDir(m_files.path()).filePath(QUuid::createUuid().toString(QUuid::Id128));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(json);
        // Taken from the bytes as given, not from a parsed backup, so a caller can pass JSON that
        // will later be refused and still have a digest that fits it.
        const QString digest = BackupAsset::digest(json);
        // The signature covers child, generation and digest together, so these fields fit one
        // child in one generation. The file is closed, and thereby flushed, when the function
        // returns, which is before a caller can save the record that points to it.
        return {{BackupAsset::field, CloudAsset{path}},
                {BackupAsset::digestField, digest},
                {BackupAsset::signatureField, Crypto::ed25519Sign(key, BackupAsset::signedMessage(child, generation, digest))},
                {BackupAsset::signerField, Crypto::ed25519PublicKey(key)}};
    }

    // `generation` is the one the backup was made in. For a move that is the generation before the
    // child's present one: a child now in generation 2 gets fields signed for generation 1.
    QMap<QString, CloudValue> backupFields(const ChildBackup &backup, const QUuid &child, qint64 generation,
                                           const QByteArray &key = sendingComputerKey)
    {
        return backupFileFields(Json::serialize(backup.toJson()), child, generation, key);
    }

    /// Stores `child` as the household's child record (with `fields`).
    void putChild(const HouseholdChild &child, const QMap<QString, CloudValue> &fields = {})
    {
        // Builds on the stored record where there is one, so it is saved as a change of that
        // record and fields not named here, such as an earlier backup, stay on it.
        const std::optional<CloudRecord> existing = fetch(child, m_household.zone);
        CloudRecord record = existing ? *existing : CloudRecord("KVChild", CloudRecordID(uuidText(child.id), m_household.zone));
        setRecordPayload(record, child.toJson());
        // Set after the payload, and one by one, so that a call without `fields` changes the
        // payload alone.
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            record.setValue(field.key(), field.value());
        awaitCloud(m_parent->saveRecord(record));
    }

    // A new id on each call, so two children made with the same arguments are different children.
    // Tests that need one child in two states copy the id or the whole child.
    HouseholdChild childOn(const std::optional<QUuid> &device, qint64 generation, qint64 revision)
    {
        HouseholdChild child;
        child.id = QUuid::createUuid();
        child.name = QStringLiteral("小明");
        child.device = device;
        child.generation = generation;
        child.revision = revision;
        return child;
    }

    /// Stores `child` as the live assigned-child record on `mac`, over an earlier one.
    void putAssigned(const HouseholdChild &child, const QUuid &mac)
    {
        const QString name = uuidText(child.id);
        // As in putChild(), an existing record is changed and not replaced, which lets a test
        // raise the revision step by step on the same record.
        const std::optional<CloudRecord> existing = fetch(name, control(mac));
        CloudRecord record = existing ? *existing : CloudRecord("KVAssignedChild", CloudRecordID(name, control(mac)));
        setRecordPayload(record, child.toJson());
        awaitCloud(m_parent->saveRecord(record));
    }

    // Hands over the test's own copy of the child, not the stored one, so a test can pass a copy
    // that has fallen behind. The computer named is the one in that copy.
    void reconcile(const HouseholdChild &child)
    {
        awaitCloud(m_parent->reconcileAssignment(child, child.device, m_household));
    }

    /// The computer's receipt record as saveTrainingBackup leaves it.
    MacAssignment assignmentOf(const HouseholdChild &child) const
    {
        // No seed and nothing awaited: the state of a computer that is already working with the
        // child. `child.device` must be set, as it is dereferenced for the activity zone.
        return MacAssignment{m_household.id, child, std::nullopt, false, activity(*child.device)};
    }

private slots:
    // Qt Test runs this before each test function and before each data row of it.
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        // Opened on the parent's account id, so both see the same zones, while each keeps its own
        // client.
        m_computer = m_cloud->open(m_parent.account);
        m_household = HouseholdCloud::createHousehold(m_parent);
        // Both computers belong to the household from the start, so a missing record in either
        // control zone means that none was written, not that the zone was absent.
        HouseholdCloud::makeDeviceZones(m_parent, m_macA, m_household.id);
        HouseholdCloud::makeDeviceZones(m_parent, m_macB, m_household.id);
    }

    void cleanup()
    {
        // The accounts were opened from the cloud, so they are let go before it is destroyed.
        m_computer = {};
        m_parent = {};
        m_cloud.reset();
    }

    // Three ways in which the caller's copy no longer matches the household's child record.
    void staleCopyOfTheChildIsLeftAlone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("record gone") << "gone";
        QTest::newRow("newer revision stored") << "revision";
        QTest::newRow("another computer stored") << "device";
    }

    void staleCopyOfTheChildIsLeftAlone()
    {
        QFETCH(QString, change);
        // The copy handed in says computer A, revision 2. The stored child is then absent, at
        // revision 3, or on computer B.
        const HouseholdChild child = childOn(m_macA, 1, 2);
        HouseholdChild stored = child;
        if (change == "revision")
            stored.revision = 3;
        if (change == "device")
            stored.device = m_macB;
        if (change != "gone")
            putChild(stored);
        reconcile(child);
        // Both zones are checked: the pass must neither act on the old copy nor go on to the
        // computer that the stored record names.
        QVERIFY(!fetch(child, control(m_macA)));
        QVERIFY(!fetch(child, control(m_macB)));
    }

    void firstAssignmentIsWrittenOnceWithoutSeed()
    {
        // Generation 1 means no computer had the child before, so the record can be written
        // without a backup to start from.
        const HouseholdChild child = childOn(m_macA, 1, 2);
        putChild(child);
        reconcile(child);
        const CloudRecord assigned = *fetch(child, control(m_macA));
        QCOMPARE(assigned.recordType(), "KVAssignedChild");
        QCOMPARE(decodeRecordPayload<HouseholdChild>(assigned).toJson(), child.toJson());
        QVERIFY(!BackupAsset::present(assigned));
        // The same state again saves nothing.
        reconcile(child);
        // A save would give the record a new change tag, so an equal tag proves that the second
        // pass wrote nothing.
        QCOMPARE(fetch(child, control(m_macA))->recordChangeTag(), assigned.recordChangeTag());

        const std::optional<MacActivityBinding> binding = awaitCloud(m_computer->macAssignments(m_macA));
        QCOMPARE(binding->assignments.size(), 1);
        QCOMPARE(binding->family, m_household.id);
        // With no seed on the record and no `lastReport` in the child, the computer has nothing to
        // wait for and may start empty.
        QVERIFY(!binding->assignments[0].seed);
        QVERIFY(!binding->assignments[0].awaitingConfirmedSeed);
        // A computer without zones yields no binding at all, which differs from a binding with an
        // empty list.
        QVERIFY(!awaitCloud(m_computer->macAssignments(QUuid::createUuid())));
    }

    void newGenerationWaitsForTheBackup()
    {
        // From generation 2 on there was an earlier computer, whose data the next one has to start
        // from.
        HouseholdChild child = childOn(m_macB, 2, 5);
        putChild(child);
        QCOMPARE(pairingFailureOf([&] { reconcile(child); }), "正在等待换机备份。");
        // The refusal comes before any write: an assigned record without its seed would let the
        // new computer start with an empty wallet.
        QVERIFY(!fetch(child, control(m_macB)));
        const ChildBackup backup = backupWith({ticket("adjust:1", 4)});
        // Made in generation 1 for a child now in generation 2, the pairing that the signature has
        // to match.
        putChild(child, backupFields(backup, child.id, child.generation - 1));
        reconcile(child);
        const CloudRecord assigned = *fetch(child, control(m_macB));
        // The parents' side passes the backup file on byte for byte; a rewritten file would no
        // longer fit the digest and signature saved with it.
        QCOMPARE(fileText(*assigned.valueAs<CloudAsset>("backup")), QString::fromUtf8(Json::serialize(backup.toJson())));

        const MacAssignment listed = awaitCloud(m_computer->macAssignments(m_macB))->assignments.value(0);
        QCOMPARE(listed.seed->toJson(), backup.toJson());
        QVERIFY(!listed.awaitingConfirmedSeed);
    }

    void withdrawalRetiresTheOldComputer()
    {
        // The child has already moved in the household record: B has it at generation 3, revision
        // 7, while A still holds its assignment from generation 2, revision 6. `previousDevice`
        // marks that A has yet to be withdrawn.
        HouseholdChild child = childOn(m_macB, 3, 7);
        const HouseholdChild onA = childOn(m_macA, 2, 6);
        child.id = onA.id;
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macA), onA.toJson());
        child.previousDevice = m_macA;
        putChild(child);
        QCOMPARE(pairingFailureOf([&] { reconcile(child); }), "换机备份尚未就绪。");
        // `previousDevice` survives the refusal, so the withdrawal is still owed and a later pass
        // can complete it.
        QCOMPARE(storedChild(child).previousDevice, m_macA);

        const ChildBackup backup = backupWith({ticket("adjust:1", 4)});
        putChild(child, backupFields(backup, child.id, child.generation - 1));
        reconcile(child);
        const CloudRecord withdrawn = *fetch(child, control(m_macA));
        // The withdrawn record carries the child's revision, 7, and the generation that ended on
        // A, 3 - 1 = 2. lateWallet() is later called with that generation.
        QCOMPARE(withdrawn.valueAs<qint64>("withdrawn"), 7);
        QCOMPARE(withdrawn.valueAs<qint64>("retiredGeneration"), 2);
        // Both places a payload can be stored in must be empty, or the old computer could still
        // read a child from the record.
        QVERIFY(!withdrawn.hasValue("payload") && !withdrawn.hasValue("largePayload"));
        // The old computer's record keeps the backup that was handed on, so what its wallet holds
        // beyond that can be told apart later.
        QCOMPARE(fileText(*withdrawn.valueAs<CloudAsset>("backup")), QString::fromUtf8(Json::serialize(backup.toJson())));
        // Clearing the mark is bookkeeping and not a new instruction, so the revision stays at 7.
        QCOMPARE(storedChild(child).previousDevice, std::nullopt);
        QCOMPARE(storedChild(child).revision, 7);
        // The new computer's record comes with the next pass, seeded with the same backup.
        QVERIFY(!fetch(child, control(m_macB)));
        // Brings the local copy in line with the stored child, whose `previousDevice` the first
        // pass has cleared.
        child.previousDevice.reset();
        reconcile(child);
        QVERIFY(BackupAsset::present(*fetch(child, control(m_macB))));
        // A withdrawn record is nobody's assignment.
        QVERIFY(awaitCloud(m_computer->macAssignments(m_macA))->assignments.isEmpty());
    }

    // The child stands at revision 4 in each row. A hand-over needs a release for that revision
    // and a backup beside it; the first two rows each lack one of the two.
    void releasedReceiptCompletesTheHandOver_data()
    {
        QTest::addColumn<qint64>("released");
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<bool>("moved");
        QTest::newRow("released at an older revision") << qint64(3) << true << false;
        QTest::newRow("released without a backup") << qint64(4) << false << false;
        QTest::newRow("released with the backup") << qint64(4) << true << true;
    }

    void releasedReceiptCompletesTheHandOver()
    {
        QFETCH(qint64, released);
        QFETCH(bool, withBackup);
        QFETCH(bool, moved);
        // Still assigned to A, with B as destination: the hand-over has been asked for, and A's
        // receipt decides whether it can go ahead.
        HouseholdChild child = childOn(m_macA, 1, 4);
        child.destination = m_macB;
        putChild(child);
        const ChildBackup backup = backupWith({ticket("adjust:1", 4)});
        // The receipt is for generation 1, the child's present one, so the rows differ in release
        // and backup alone.
        QMap<QString, CloudValue> fields{{"generation", qint64(1)}, {"released", released}};
        if (withBackup)
            fields.insert(backupFields(backup, child.id, 1));
        HouseholdCloud::saveRecord(m_parent, "KVTrainingBackup", uuidText(child.id), activity(m_macA),
                                   DeviceReceipt::make(backup, 1, {}).toJson(), fields);
        // Taken after the set-up and right before the pass, so a differing tag can come from the
        // pass alone.
        const QString before = fetch(child, m_household.zone)->recordChangeTag();
        reconcile(child);
        const HouseholdChild after = storedChild(child);
        if (!moved) {
            // The hand-over stays pending with its destination, ready for a later receipt. The tag
            // is compared just for the row without a backup; for the older release the test checks
            // the assignment and not whether the record was saved.
            QCOMPARE(after.device, m_macA);
            QCOMPARE(after.destination, m_macB);
            if (!withBackup)
                QCOMPARE(fetch(child, m_household.zone)->recordChangeTag(), before);
            return;
        }
        // Moving turns the destination into the device and the old device into `previousDevice`,
        // which is the state withdrawalRetiresTheOldComputer() starts from.
        QCOMPARE(after.device, m_macB);
        QCOMPARE(after.previousDevice, m_macA);
        QCOMPARE(after.destination, std::nullopt);
        // The generation goes from 1 to 2 because another computer takes over, and the revision
        // from 4 to 5 because the child record changed.
        QCOMPARE(after.generation, 2);
        QCOMPARE(after.revision, 5);
        const CloudRecord record = *fetch(child, m_household.zone);
        // The backup is copied from the receipt to the child record, where the following passes
        // take it for the withdrawal and for the new computer's seed.
        QCOMPARE(fileText(*record.valueAs<CloudAsset>("backup")), QString::fromUtf8(Json::serialize(backup.toJson())));
        // The same pass leaves the new computer alone.
        QVERIFY(!fetch(child, control(m_macB)));
    }

    // `lastReport` is the change tag of the receipt the parents have confirmed. A receipt can
    // serve as seed when its own tag equals that one and it carries a backup; with a `lastReport`
    // and no such receipt, the computer has to wait.
    void seedOnOfferWaitsForConfirmation_data()
    {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<bool>("lastReport");
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<bool>("receiptSeed");
        QTest::newRow("fresh move") << "none" << false << false << false;
        QTest::newRow("confirmed earlier, no receipt now") << "none" << true << true << false;
        QTest::newRow("receipt not confirmed") << "unconfirmed" << true << true << false;
        QTest::newRow("confirmed without backup") << "confirmed bare" << true << true << false;
        QTest::newRow("confirmed with backup") << "confirmed" << true << false << true;
    }

    void seedOnOfferWaitsForConfirmation()
    {
        QFETCH(QString, receipt);
        QFETCH(bool, lastReport);
        QFETCH(bool, awaiting);
        QFETCH(bool, receiptSeed);
        HouseholdChild child = childOn(m_macA, 1, 3);
        const ChildBackup own = backupWith({ticket("adjust:own", 2)});
        // The assigned record itself never carries a backup in these rows, so a seed in the
        // listing can come from the receipt alone.
        if (receipt != "none") {
            QMap<QString, CloudValue> fields{{"generation", qint64(1)}};
            // This computer's own backup, under its own key.
            if (receipt != "confirmed bare")
                fields.insert(backupFields(own, child.id, 1, DeviceSecret::backupSigningKey()));
            // Saved before the child's record is written, because the tag to confirm exists only
            // once the receipt has been stored.
            const CloudRecord saved =
                HouseholdCloud::saveRecord(m_parent, "KVTrainingBackup", uuidText(child.id),
                                           activity(m_macA), DeviceReceipt::make(own, 1, {}).toJson(), fields);
            // The unconfirmed row has a complete, readable backup; the differing tag is the one
            // thing that keeps it from being used.
            child.lastReport = receipt == "unconfirmed" ? QStringLiteral("an older tag") : saved.recordChangeTag();
        } else if (lastReport) {
            child.lastReport = QStringLiteral("an older tag");
        }
        // Written straight to the control zone, without a reconcile pass, so the listing is tested
        // on its own.
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macA), child.toJson());
        const MacAssignment listed = awaitCloud(m_computer->macAssignments(m_macA))->assignments.value(0);
        QCOMPARE(listed.awaitingConfirmedSeed, awaiting);
        // Checked along with the waiting flag, since a missing seed has two meanings: start empty
        // in the first row, wait in the three after it.
        QCOMPARE(listed.seed.has_value(), receiptSeed);
        if (receiptSeed)
            QCOMPARE(listed.seed->toJson(), own.toJson());
    }

    // The rows cover different stages of reading: no bytes, broken JSON, JSON of the wrong shape,
    // a value this app does not know, and values too large.
    void unreadableRecordIsSetAsideWithItsChild_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("a command of a newer parents' app") << "command";
        QTest::newRow("no child at all") << "shape";
        QTest::newRow("not JSON") << "bytes";
        QTest::newRow("no payload") << "empty";
        // Sizes are bounded at decoding: an over-long field is refused before it is used.
        QTest::newRow("name beyond its bound") << "long name";
        QTest::newRow("list beyond its bound") << "long list";
    }

    // A record this computer cannot read is set aside with the child its name gives (leaving
    // it out alone would look like the child's withdrawal); the records around it are listed.
    void unreadableRecordIsSetAsideWithItsChild()
    {
        QFETCH(QString, record);
        // One readable child is stored before the damaged record and one after it, to show that
        // reading goes on past the damage.
        const HouseholdChild before = childOn(m_macA, 1, 2);
        putAssigned(before, m_macA);
        HouseholdChild child = childOn(m_macA, 1, 3);
        if (record == "long name")
            child.name = QString(300, u'名');
        QJsonObject json = child.toJson().toObject();
        QMap<QString, CloudValue> fields;
        if (record == "command") {
            // The rest of the child stays valid, so one command is enough to make the whole record
            // unreadable.
            json.insert("commands", QJsonArray{testing::newerAppCommandJson()});
        } else if (record == "long list") {
            // Kept under the cloud's own record size: a list, not a long text, breaks the bound.
            json.insert("note", QJsonArray::fromVariantList(QVariantList(FamilyRecordBounds::entries + 1, 0)));
        } else if (record == "shape") {
            // Replaces the whole object, so the child's id can be learned from the record name
            // alone.
            json = QJsonObject{{"id", 7}};
        } else if (record == "bytes") {
            // Given as a field because JSON cut off in the middle cannot be expressed as a
            // QJsonObject.
            fields.insert("payload", CloudValue(QByteArray("{\"id\": ")));
        } else if (record == "empty") {
            fields.insert("payload", CloudValue(QByteArray()));
        }
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macA), json, fields);
        const HouseholdChild after = childOn(m_macA, 1, 4);
        putAssigned(after, m_macA);

        const MacActivityBinding binding = *awaitCloud(m_computer->macAssignments(m_macA));
        QList<QUuid> listed;
        for (const MacAssignment &assignment : binding.assignments)
            listed.append(assignment.child.id);
        // The ids are random and the listing's order is not part of what is tested, so both lists
        // are sorted before they are compared.
        std::sort(listed.begin(), listed.end());
        QList<QUuid> good{before.id, after.id};
        std::sort(good.begin(), good.end());
        QCOMPARE(listed, good);
        // Naming the child is what lets the computer tell a record it cannot read from one that is
        // gone.
        QCOMPARE(binding.unreadableChildren(), QList<QUuid>{child.id});
        QCOMPARE(binding.problems.size(), 1);
        QVERIFY2(binding.problems.first().startsWith("有一条设备分配无法读取，已跳过："),
                 qPrintable(binding.problems.first()));

        // Read again, the same record is set aside again but reported no more.
        QTest::failOnWarning(QRegularExpression("A zone record was skipped"));
        // The warning check set just above holds to the end of the test function, so it covers
        // this second read and the one after the repair.
        const MacActivityBinding again = *awaitCloud(m_computer->macAssignments(m_macA));
        QCOMPARE(again.assignments.size(), 2);
        QCOMPARE(again.unreadableChildren(), QList<QUuid>{child.id});
        QVERIFY(again.problems.isEmpty());

        // The parents' next pass over the child writes its copy again from the child record.
        child.name = QStringLiteral("小明");
        // The long-name row had altered the name, and the child record must be readable for the
        // repair. Until this line the household had no record of this child, so the pass would
        // have found nothing to copy.
        putChild(child);
        reconcile(child);
        const MacActivityBinding repaired = *awaitCloud(m_computer->macAssignments(m_macA));
        // The third child is back among the two good ones, and nothing is set aside any longer.
        QCOMPARE(repaired.assignments.size(), 3);
        QVERIFY(repaired.unreadable.isEmpty());
    }

    // The record is readable but names computer B in A's control zone. Such a contradiction makes
    // the whole listing fail as an inactive binding, unlike an unreadable record, which is set
    // aside by itself.
    void recordOfAnotherComputerFailsTheListing()
    {
        const HouseholdChild child = childOn(m_macB, 1, 2);
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macA), child.toJson());
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_computer->macAssignments(m_macA)); }), "设备分配数据不一致。");
    }

    // Follows one altered backup from the listing to the profiles on disk, with an intact one
    // beside it to show that the refusal stays with its own child.
    void tamperedBackupIsRefusedAndChangesNothing()
    {
        // Two children move to this computer; one backup file was edited after it was saved.
        const ChildBackup backup = backupWith({ticket("adjust:1", 4)});
        QList<HouseholdChild> children;
        for (const QString &name : {QStringLiteral("小明"), QStringLiteral("小红")}) {
            HouseholdChild child = childOn(m_macB, 2, 5);
            child.name = name;
            CloudRecord record = HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id),
                                                            control(m_macB), child.toJson(),
                                                            backupFields(backup, child.id, child.generation - 1));
            children.append(child);
        }
        const CloudRecord tampered = *fetch(children[0], control(m_macB));
        // The path leads to the file in the cloud folder, so editing it changes what the next
        // listing reads, while digest and signature on the record stay those of the original.
        QFile file(tampered.valueAs<CloudAsset>("backup")->filePath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray saved = file.readAll();
        QByteArray json = saved;
        json.replace("\"stars\":4", "\"stars\":9000");
        // Guards the test itself: if the JSON were written differently, the replacement would find
        // no match and the file would stay intact.
        QVERIFY(json != saved);
        // The old text is cut off and writing begins again at offset 0, so the file holds the
        // edited JSON and nothing else.
        QVERIFY(file.resize(0));
        file.seek(0);
        file.write(json);
        file.close();

        MacActivityBinding binding = *awaitCloud(m_computer->macAssignments(m_macB));
        // A single problem, headed by the child's name, so a reader knows which of the children is
        // affected.
        QCOMPARE(binding.problems, QStringList{QStringLiteral("小明：") + BackupAsset::mismatchSentence});
        QCOMPARE(binding.assignments.size(), 2);
        // The order of the listing is not fixed, so the altered child is put first to match
        // `children`.
        if (binding.assignments[0].child.id != children[0].id)
            binding.assignments.swapItemsAt(0, 1);
        // The child stays listed but has to wait. Without the waiting flag, a missing seed would
        // read as permission to start with an empty wallet.
        QVERIFY(!binding.assignments[0].seed);
        QVERIFY(binding.assignments[0].awaitingConfirmedSeed);
        QVERIFY(binding.assignments[1].seed);
        QVERIFY(!binding.assignments[1].awaitingConfirmedSeed);

        ProfileFolder folder;
        const auto profiles = folder.open();
        // Taken after opening, so files that opening itself creates are not mistaken for traces of
        // the refused restore.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(pairingFailureOf([&] { profiles->apply(binding.assignments[0]); }),
                 "请在家长端刷新设备，确认最新备份后再恢复。");
        // Both the profile list and the folder are checked, so a file left behind without a
        // profile would be noticed too.
        QVERIFY(profiles->profiles().isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
        // The other child is restored from its own, intact backup.
        const ChildProfile restored = profiles->apply(binding.assignments[1]);
        const TrainingHistory history = profiles->store(restored.id)->history(true);
        // 4 stars, the value from the backup, which also shows that the other child's 9000 did not
        // reach this profile.
        QCOMPARE(history.rewardReport->events.value(0).stars, 4);
    }

    // Digest and signature fit the file here, so the refusal has to come from the size bound. That
    // is why the unreadable sentence is expected and not the mismatch one.
    void oversizedBackupIsRefusedAloneWithItsDigest()
    {
        // One backup file holds a note beyond the bound, under a digest made for it.
        QJsonObject oversized = backupWith({ticket("adjust:1", 4)}).toJson().toObject();
        // One character beyond the bound, the smallest text that must be refused.
        oversized.insert("note", QString(FamilyRecordBounds::textCharacters + 1, u'x'));
        const QByteArray json = Json::serialize(oversized);
        const QString path = QDir(m_files.path()).filePath(QStringLiteral("oversized"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        QList<HouseholdChild> children;
        for (const QString &name : {QStringLiteral("小明"), QStringLiteral("小红")}) {
            HouseholdChild child = childOn(m_macB, 2, 5);
            child.name = name;
            // The first child gets the oversized file and the second an ordinary backup of the
            // same wallet.
            const QMap<QString, CloudValue> fields = children.isEmpty()
                ? backupFileFields(json, child.id, child.generation - 1)
                : backupFields(backupWith({ticket("adjust:1", 4)}), child.id, child.generation - 1);
            HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macB),
                                       child.toJson(), fields);
            children.append(child);
        }
        const MacActivityBinding binding = *awaitCloud(m_computer->macAssignments(m_macB));
        QCOMPARE(binding.problems, QStringList{QStringLiteral("小明：") + BackupAsset::unreadableSentence});
        QCOMPARE(binding.assignments.size(), 2);
        // Holds in whichever order the two are listed: the second child has a seed and the first
        // has none.
        for (const MacAssignment &assignment : binding.assignments)
            QCOMPARE(assignment.seed.has_value(), assignment.child.id == children[1].id);
    }

    // One receipt record goes through three states: an ordinary answer, a release, and the release
    // taken back. Its `policyRevision` says which revision of the assignment it answers.
    void receiptAnswersTheAssignedRevision()
    {
        HouseholdChild child = childOn(m_macA, 2, 6);
        HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macA), child.toJson());
        const ChildBackup backup = backupWith({ticket("adjust:1", 4)});
        QVERIFY(awaitCloud(m_computer->saveTrainingBackup(backup, assignmentOf(child))));
        CloudRecord receipt = *fetch(child, activity(m_macA));
        QCOMPARE(receipt.valueAs<qint64>("generation"), 2);
        QCOMPARE(receipt.valueAs<qint64>("policyRevision"), 6);
        // The child has no destination yet, so the computer must not offer to let go of it.
        QVERIFY(!receipt.hasValue("released"));
        QCOMPARE(BackupAsset::read(receipt)->toJson(), backup.toJson());

        // Releasing: the second save of the same revision saves nothing.
        child.destination = m_macB;
        // The assigned record is changed along with the local copy each time, because a receipt
        // for an assignment that differs from the stored one is refused, as receiptRefusals()
        // shows.
        child.revision = 7;
        putAssigned(child, m_macA);
        QVERIFY(awaitCloud(m_computer->saveTrainingBackup(backup, assignmentOf(child))));
        receipt = *fetch(child, activity(m_macA));
        // The release names the revision that asked for it, 7. The parents' side compares this
        // number with the child's revision before it moves the child.
        QCOMPARE(receipt.valueAs<qint64>("released"), 7);
        // False means that nothing needed saving; the equal tag below confirms it on the record.
        QVERIFY(!awaitCloud(m_computer->saveTrainingBackup(backup, assignmentOf(child))));
        QCOMPARE(fetch(child, activity(m_macA))->recordChangeTag(), receipt.recordChangeTag());

        // The hand-over called off: the next receipt no longer releases.
        child.destination.reset();
        child.revision = 8;
        putAssigned(child, m_macA);
        awaitCloud(m_computer->saveTrainingBackup(backup, assignmentOf(child)));
        // The field must be taken off the existing record, since leaving 7 there would keep an
        // offer standing that revision 8 has called off.
        QVERIFY(!fetch(child, activity(m_macA))->hasValue("released"));
    }

    // The computer answers for generation 2, revision 8 in each row. A `recordGeneration` of 0
    // means that no receipt is stored beforehand.
    void receiptRefusals_data()
    {
        QTest::addColumn<qint64>("recordGeneration");
        QTest::addColumn<qint64>("recordRevision");
        QTest::addColumn<qint64>("storedRevision");
        QTest::addColumn<bool>("withdrawn");
        QTest::addColumn<QString>("sentence");
        // A receipt from generation 3 is newer than the caller's 2, so an older binding may not
        // overwrite it.
        QTest::newRow("later generation on record") << qint64(3) << qint64(1) << qint64(8) << false << "设备绑定已变化。";
        // Same generation, but revision 9 has been answered already, so an answer to 8 would be a
        // step back.
        QTest::newRow("later revision answered") << qint64(2) << qint64(9) << qint64(8) << false << "设备分配已更新。";
        // No receipt stands in the way here; the stored assignment is at revision 9 while the
        // caller still holds 8.
        QTest::newRow("assignment changed") << qint64(0) << qint64(0) << qint64(9) << false << "孩子设置已变化，请刷新。";
        QTest::newRow("withdrawn") << qint64(0) << qint64(0) << qint64(8) << true << "家庭记录不完整。";
    }

    void receiptRefusals()
    {
        QFETCH(qint64, recordGeneration);
        QFETCH(qint64, recordRevision);
        QFETCH(qint64, storedRevision);
        QFETCH(bool, withdrawn);
        QFETCH(QString, sentence);
        const HouseholdChild child = childOn(m_macA, 2, 8);
        HouseholdChild stored = child;
        stored.revision = storedRevision;
        if (withdrawn) {
            // Like a real withdrawal this record has no child payload, so there is no assignment
            // to compare with.
            CloudRecord record("KVAssignedChild", CloudRecordID(uuidText(child.id), control(m_macA)));
            record.setValue("withdrawn", qint64(8));
            awaitCloud(m_parent->saveRecord(record));
        } else {
            HouseholdCloud::saveRecord(m_parent, "KVAssignedChild", uuidText(child.id), control(m_macA),
                                       stored.toJson());
        }
        // Stays empty when no receipt is stored beforehand, so the final comparison covers both
        // cases: an existing receipt keeps its tag, and a missing one stays missing.
        std::optional<QString> tag;
        if (recordGeneration) {
            tag = HouseholdCloud::saveRecord(m_parent, "KVTrainingBackup", uuidText(child.id), activity(m_macA),
                                             QJsonObject{}, {{"generation", recordGeneration}, {"policyRevision", recordRevision}})
                      .recordChangeTag();
        }
        QCOMPARE(pairingFailureOf([&] { awaitCloud(m_computer->saveTrainingBackup(backupWith({}), assignmentOf(child))); }),
                 sentence);
        const std::optional<CloudRecord> receipt = fetch(child, activity(m_macA));
        QCOMPARE(receipt ? std::optional(receipt->recordChangeTag()) : std::nullopt, tag);
    }

    // A missing record or control zone means that the assignment is gone and is told as changed
    // settings. The other failures say nothing about the assignment and must come through as the
    // cloud's own error, so that a lost connection is not taken for a withdrawal.
    void receiptReadFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("code"); // the CloudError's; 0 for a PairingFailure
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no assigned record") << "no record" << 0 << "孩子设置已变化，请刷新。";
        QTest::newRow("control zone gone") << "control zone" << 0 << "孩子设置已变化，请刷新。";
        QTest::newRow("request fails") << "request" << int(CloudErrorCode::NetworkFailure) << "";
        QTest::newRow("results lost") << "results" << int(CloudErrorCode::InternalError) << "";
        QTest::newRow("child's records refused") << "records" << int(CloudErrorCode::ServiceUnavailable) << "";
        QTest::newRow("activity zone refused") << "activity zone" << int(CloudErrorCode::PermissionFailure) << "";
    }

    void receiptReadFailures()
    {
        QFETCH(QString, failure);
        QFETCH(int, code);
        QFETCH(QString, sentence);
        const HouseholdChild child = childOn(m_macA, 2, 8);
        if (failure != "no record")
            putAssigned(child, m_macA);
        // Set up after the assigned record is stored, so the faults hit the call under test and
        // not the preparation.
        CloudFaults faults(m_cloud->folder());
        const QString me = m_parent.account;
        if (failure == "control zone")
            faults.failZone(me, me, control(m_macA).zoneName, CloudErrorCode::ZoneNotFound);
        else if (failure == "activity zone")
            faults.failZone(me, me, activity(m_macA).zoneName, CloudErrorCode::PermissionFailure);
        else if (failure == "request")
            faults.failNext(CloudOperation::FetchRecords, CloudErrorCode::NetworkFailure);
        else if (failure == "results")
            faults.dropResults(CloudOperation::FetchRecords);
        else if (failure == "records")
            faults.failRecord(CloudOperation::FetchRecords, uuidText(child.id), CloudErrorCode::ServiceUnavailable);

        // Two kinds of failure are told apart. A cloud error is caught inside and kept here,
        // leaving `refusal` empty; a pairing failure leaves the lambda before the assignment, so
        // this stays empty and counts as code 0.
        std::optional<CloudError> error;
        const QString refusal = pairingFailureOf([&] {
            error = cloudFailure(m_computer->saveTrainingBackup(backupWith({}), assignmentOf(child)));
        });
        // Must come before the last fetch, which reads the activity zone and would otherwise run
        // into the fault itself.
        faults.clear();
        QCOMPARE(refusal, sentence);
        QCOMPARE(error ? int(error->code()) : 0, code);
        QVERIFY(!fetch(child, activity(m_macA))); // no receipt was written
    }

    // `known` events were in the backup at withdrawal and `local` ones are in the wallet now; the
    // difference is late. With 2 known of 33, ids 2 to 32 are late, 31 in all. The list keeps the
    // last 30, so it begins at adjust:3.
    void lateWalletReportsWhatTheNextComputerLacks_data()
    {
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("local");
        QTest::addColumn<qint64>("lateCount");
        QTest::addColumn<QString>("firstListed");
        QTest::newRow("31 late events") << 2 << 33 << qint64(31) << "adjust:3";
        QTest::newRow("30 late events") << 0 << 30 << qint64(30) << "adjust:0";
        QTest::newRow("nothing late") << 5 << 5 << qint64(0) << "";
    }

    void lateWalletReportsWhatTheNextComputerLacks()
    {
        QFETCH(int, known);
        QFETCH(int, local);
        QFETCH(qint64, lateCount);
        QFETCH(QString, firstListed);
        QList<WalletEvent> events;
        // Event n is worth n + 1 stars, so the sum has a closed form for the balance check further
        // down.
        for (int index = 0; index < local; ++index)
            events.append(ticket(QStringLiteral("adjust:%1").arg(index), index + 1));
        // The first `known` events; both backups share their ids, and these mark them as already
        // handed on.
        const ChildBackup withdrawal = backupWith(events.mid(0, known));
        const QUuid child = QUuid::createUuid();
        CloudRecord record("KVAssignedChild", CloudRecordID(uuidText(child), control(m_macA)));
        record.setValue("withdrawn", qint64(9));
        // The generation that ended on this computer. The backup fields below are signed for the
        // same number.
        record.setValue("retiredGeneration", qint64(2));
        const QMap<QString, CloudValue> fields = backupFields(withdrawal, child, 2);
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            record.setValue(field.key(), field.value());
        awaitCloud(m_parent->saveRecord(record));

        const ChildBackup localBackup = backupWith(events);
        // Another generation, or another household, is not this computer's to report.
        awaitCloud(m_computer->lateWallet(localBackup, m_household.id, child, m_macA, 1));
        awaitCloud(m_computer->lateWallet(localBackup, QUuid::createUuid(), child, m_macA, 2));
        // The name holds child and generation, so a later stay on the same computer would get a
        // report of its own.
        const QString name = "late-" + uuidText(child) + "-2";
        QVERIFY(!fetch(name, activity(m_macA)));

        awaitCloud(m_computer->lateWallet(localBackup, m_household.id, child, m_macA, 2));
        const std::optional<CloudRecord> late = fetch(name, activity(m_macA));
        // With all 5 local events known there is nothing to tell, and no record is written, not
        // even an empty one.
        if (!lateCount) {
            QVERIFY(!late);
            return;
        }
        QCOMPARE(late->recordType(), "KVLateWallet");
        // The full number of late events, even where the list below is cut: 31 counted, 30 listed.
        QCOMPARE(late->valueAs<qint64>("lateCount"), lateCount);
        const QJsonArray listed = Json::parse(*late->valueAs<QByteArray>("events")).toArray();
        QCOMPARE(listed.size(), std::min<qsizetype>(lateCount, 30));
        QCOMPARE(listed.first()["id"].toString(), firstListed);
        // The newest event is in the list, so the cut falls on the oldest late ones.
        QCOMPARE(listed.last()["id"].toString(), QStringLiteral("adjust:%1").arg(local - 1));
        // Every local event counts for the balance, the known ones too.
        QCOMPARE(late->valueAs<qint64>("balance"), qint64(local) * (local + 1) / 2);

        // Written once: later late events are not reported.
        events.append(ticket("adjust:late", 1));
        // The wallet now has one more late event, so an unchanged tag shows that the existing
        // record stops a second report, not that there was nothing new.
        awaitCloud(m_computer->lateWallet(backupWith(events), m_household.id, child, m_macA, 2));
        QCOMPARE(fetch(name, activity(m_macA))->recordChangeTag(), late->recordChangeTag());
    }
};

// The .moc include after this has to stay: the Q_OBJECT class is defined in a .cpp file, so its
// generated code must be compiled in here.
KIVORA_REGISTER_TEST(HouseholdAssignmentTest)
#include "HouseholdAssignmentTest.moc"
