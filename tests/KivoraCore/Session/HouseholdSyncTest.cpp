// The child session's household sync on a real profile folder and a real cloud folder: the
// parents place children on this computer, the sync links, creates or holds their profiles,
// applies the parents' rules, uploads changed backups, and skips one child that cannot be
// brought in line with a problem line while the others go on; a lost binding and a late
// wallet that fails end the run.
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Household/HouseholdCloudFixture.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace kivora;
using namespace kivora::test;
using kivora::testing::ProfileFolder;

namespace {

const QString defaultZoneName = QString::fromLatin1(CloudZoneID::currentUserDefaultName);

void emptyDataRoot()
{
    QDir root(AppPaths::dataRoot());
    root.removeRecursively();
    QDir().mkpath(root.path());
}

/// A computer's status report with fixed contents, so that only the minute moves it.
DeviceHealth::Sources quietComputer()
{
    DeviceHealth::Sources sources;
    sources.administrator = [] { return std::optional<bool>(false); };
    sources.loginItemEnabled = [] { return true; };
    sources.operatingSystem = [] { return QStringLiteral("Debian 12"); };
    sources.playback = [] { return DeviceHealth::Playback{}; };
    sources.libraryAvailable = [] { return false; };
    return sources;
}

} // namespace

class HouseholdSyncTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<MemoryKeychainBackend> m_keychain;
    std::unique_ptr<HouseholdCloud> m_cloud;
    FamilyAccount m_parent;
    FamilyAccount m_computer;
    Household m_household;
    const QUuid m_mac = QUuid::createUuid();
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScopedClock> m_clockInForce;
    std::unique_ptr<DeviceHealth> m_health;
    int m_version = 1;

    CloudZoneID control() const { return DeviceZones::control(m_mac, defaultZoneName); }
    CloudZoneID activity() const { return DeviceZones::activity(m_mac, defaultZoneName); }

    std::optional<CloudRecord> fetch(const QString &name, const CloudZoneID &zone) const
    {
        return awaitCloud(m_parent->record(name, zone, m_parent->database(zone)));
    }

    /// The child's receipt record in this computer's activity zone (its uploaded backup).
    std::optional<CloudRecord> receipt(const HouseholdChild &child) const
    {
        return fetch(uuidText(child.id), activity());
    }

    HouseholdChild childOnComputer(const QString &name, qint64 generation = 1)
    {
        HouseholdChild child;
        child.id = QUuid::createUuid();
        child.name = name;
        child.device = m_mac;
        child.generation = generation;
        child.revision = 1;
        return child;
    }

    /// The parents store `child` and write its assigned-child record on the computer.
    void place(const HouseholdChild &child)
    {
        const QString name = uuidText(child.id);
        const std::optional<CloudRecord> existing = fetch(name, m_household.zone);
        CloudRecord record = existing ? *existing : CloudRecord("KVChild", CloudRecordID(name, m_household.zone));
        setRecordPayload(record, child.toJson());
        awaitCloud(m_parent->saveRecord(record));
        awaitCloud(m_parent->reconcileAssignment(child, child.device, m_household));
    }

    /// What the sync pass reads: this computer's assignments.
    QList<MacAssignment> assignments() const
    {
        const std::optional<MacActivityBinding> binding = awaitCloud(m_computer->macAssignments(m_mac));
        return binding ? binding->assignments : QList<MacAssignment>();
    }

    QStringList sync(ChildSession &session, const QList<MacAssignment> &list, FamilyStatus status = {},
                     const QList<QUuid> &unreadable = {})
    {
        session.setDeviceHealth(m_health.get());
        const int version = m_version;
        return awaitCloud(session.syncHousehold(list, m_mac, status, *m_computer.pairing, version,
                                                [this] { return m_version; }, unreadable));
    }

    /// The pass as the pairing runs it: this computer's listing, then the sync of what it
    /// gives; the listing's problem lines first.
    QStringList syncListed(ChildSession &session)
    {
        const MacActivityBinding binding = *awaitCloud(m_computer->macAssignments(m_mac));
        return binding.problems + sync(session, binding.assignments, {}, binding.unreadableChildren());
    }

    /// A computer `mac` on an account of its own, joined to the parents' device zones.
    FamilyAccount sharedComputer(const QUuid &mac)
    {
        FamilyAccount other = m_cloud->open();
        awaitCloud(m_parent->registerDevice(HouseholdDevice{mac, "客厅", other.account, {}, false}, m_household));
        m_household = *awaitCloud(m_parent->household());
        awaitCloud(m_parent->refreshDeviceLinks(m_household, m_parent.account, std::nullopt));
        m_household = *awaitCloud(m_parent->household());
        for (const QString &link : m_household.devices.first().links)
            awaitCloud(other->acceptHouseholdInvitation(QUrl(link), false, mac));
        return other;
    }

    /// Places `child` on the computer `mac` of `other` (a sharedComputer); gives that
    /// computer's assignments as its pass reads them.
    QList<MacAssignment> placeOnSharedComputer(HouseholdChild &child, const QUuid &mac, FamilyAccount &other)
    {
        child.device = mac;
        place(child);
        return awaitCloud(other->macAssignments(mac))->assignments;
    }

    /// Overwrites the database file of `child`'s profile with bytes that are no database,
    /// as found when the program starts again; gives the session of that new start, which
    /// remembers the uploads of the old one.
    void damageDatabase(std::optional<ChildSession> &session, const HouseholdChild &child)
    {
        const QString file = QDir(AppPaths::dataRoot()).filePath(linkedTo(*session, child)->databaseFileName());
        const QHash<QUuid, QByteArray> reported = session->reported();
        session.reset();
        for (const QString &journal : {file + "-wal", file + "-shm"})
            QFile::remove(journal);
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        session.emplace(false);
        session->setReported(reported);
    }

    const ChildProfile *linkedTo(ChildSession &session, const HouseholdChild &child) const
    {
        for (const ChildProfile &profile : session.profiles()) {
            if (profile.child == child.id)
                return &profile;
        }
        return nullptr;
    }

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        m_keychain = std::make_shared<MemoryKeychainBackend>();
        Keychain::setSharedBackendForTesting(m_keychain);
        emptyDataRoot();
        m_clock = std::make_unique<ManualClock>(double(QDateTime::currentSecsSinceEpoch() / 60 * 60 + 5));
        m_clockInForce = std::make_unique<ScopedClock>(*m_clock);
        m_health = std::make_unique<DeviceHealth>(UserDefaults::standard(), MacActivityLog::shared(),
                                                  QDir(AppPaths::dataRoot()).filePath("running"), quietComputer());
        m_cloud = std::make_unique<HouseholdCloud>();
        m_parent = m_cloud->open();
        m_computer = m_cloud->open(m_parent.account);
        m_household = HouseholdCloud::createHousehold(m_parent);
        HouseholdCloud::makeDeviceZones(m_parent, m_mac, m_household.id);
        m_version = 1;
    }

    void cleanup()
    {
        m_computer = {};
        m_parent = {};
        m_cloud.reset();
        m_health.reset();
        m_clockInForce.reset();
        m_clock.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void familyChildIsAdoptedOrHeldForTheParent_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("pending");
        QTest::newRow("no local profile: a new one is linked") << "none" << false;
        QTest::newRow("an independent profile: the parent chooses first") << "independent" << true;
        QTest::newRow("only family profiles: a new one is linked") << "family" << false;
    }

    void familyChildIsAdoptedOrHeldForTheParent()
    {
        QFETCH(QString, local);
        QFETCH(bool, pending);
        QList<ChildProfile> profiles;
        if (local == "independent")
            profiles.append(ChildProfile::make(QUuid::createUuid(), "小红"));
        if (local == "family") {
            ChildProfile other = ChildProfile::make(QUuid::createUuid(), "小刚");
            other.family = QUuid::createUuid();
            other.child = QUuid::createUuid();
            other.generation = 1;
            other.available = false;
            other.reset = QUuid::createUuid();
            profiles.append(other);
        }
        ProfileFolder::writeProfilesTo(AppPaths::dataRoot(), profiles);
        const HouseholdChild child = childOnComputer("小明");
        place(child);
        ChildSession session(false);

        const QStringList problems = sync(session, assignments());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        QCOMPARE(session.pending().size(), pending ? 1 : 0);
        const ChildProfile *linked = linkedTo(session, child);
        QCOMPARE(linked != nullptr, !pending);
        QCOMPARE(receipt(child).has_value(), !pending);
        if (pending)
            return;
        QCOMPARE(linked->name, "小明");
        QCOMPARE(linked->family, m_household.id);
        QVERIFY(linked->available);
        QCOMPARE(session.reported().value(linked->id).size(), 32);
        // A linked child never waits for the parent again, even beside an independent profile.
        session.catalog()->create("小红");
        sync(session, assignments());
        QVERIFY(session.pending().isEmpty());
    }

    void olderPairingsProfileIsTakenOverOnlyWhenEverythingNamesIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("adopted");
        QTest::newRow("receipt, child id and scope match") << "" << true;
        QTest::newRow("child id is no UUID") << "childID" << false;
        QTest::newRow("no pairing receipt") << "receipt" << false;
        QTest::newRow("no PIN binding") << "binding" << false;
        QTest::newRow("another PIN scope") << "scope" << false;
    }

    // The older single-child version's profile comes from the pairing of one PIN scope; it
    // becomes the household child that pairing named. Otherwise the parent chooses.
    void olderPairingsProfileIsTakenOverOnlyWhenEverythingNamesIt()
    {
        QFETCH(QString, change);
        QFETCH(bool, adopted);
        ChildProfile older = ChildProfile::make(QUuid::createUuid(), ChildProfiles::legacyProfileName);
        older.legacyStore = true;
        older.legacyScope = QStringLiteral("family-1");
        ProfileFolder::writeProfilesTo(AppPaths::dataRoot(), {older});
        const HouseholdChild child = childOnComputer("小明");
        place(child);
        FamilyStatus status;
        status.receipt = Date::now();
        status.childID = change == "childID" ? QStringLiteral("child-1") : uuidText(child.id);
        status.pinBinding = PINBinding{change == "scope" ? QStringLiteral("family-2") : QStringLiteral("family-1"),
                                       uuidText(m_mac), CloudZoneID("FamilyControl"), std::nullopt};
        if (change == "receipt")
            status.receipt.reset();
        if (change == "binding")
            status.pinBinding.reset();
        ChildSession session(false);

        QCOMPARE(sync(session, assignments(), status), QStringList());

        QCOMPARE(session.pending().size(), adopted ? 0 : 1);
        const ChildProfile *linked = linkedTo(session, child);
        QCOMPARE(linked ? linked->id : QUuid(), adopted ? older.id : QUuid());
        QCOMPARE(session.profiles().size(), 1);
    }

    void parentsSettingsReachTheWalletAndTheBackupFollowsChanges()
    {
        HouseholdChild child = childOnComputer("小明");
        place(child);
        ChildSession session(false);
        sync(session, assignments());
        const QUuid profile = linkedTo(session, child)->id;
        const QString firstUpload = receipt(child)->recordChangeTag();

        // Within the same minute and nothing changed: nothing is uploaded.
        m_clock->advance(20);
        sync(session, assignments());
        QCOMPARE(receipt(child)->recordChangeTag(), firstUpload);

        // The parents change the grade and the daily allowance.
        child.revision = 2;
        child.learning = LearningSettings{4, std::nullopt, std::nullopt};
        RewardRules rules;
        rules.weekdayMinutes = 15;
        child.rewardRules = rules;
        place(child);
        sync(session, assignments());
        QCOMPARE(session.catalog()->store(profile)->appliedRules().weekdayMinutes, 15);
        QCOMPARE(linkedTo(session, child)->grade(), 4);
        QVERIFY(receipt(child)->recordChangeTag() != firstUpload);
        QCOMPARE(receipt(child)->valueAs<qint64>("policyRevision"), 2);

        // A new minute alone sends the backup again, with its new status time.
        const QString secondUpload = receipt(child)->recordChangeTag();
        m_clock->advance(60);
        sync(session, assignments());
        QVERIFY(receipt(child)->recordChangeTag() != secondUpload);
    }

    void uploadedBackupCarriesTheStoresHistoryAndFreeVideoTime()
    {
        HouseholdChild child = childOnComputer("小明");
        RewardRules rules;
        rules.weekdayMinutes = 15;
        rules.weekendMinutes = 25;
        rules.freeVideoLimitMinutes = 40;
        child.rewardRules = rules;
        place(child);
        ChildSession session(false);
        QCOMPARE(sync(session, assignments()), QStringList());
        const ChildProfile linked = *linkedTo(session, child);
        const std::shared_ptr<TrainingStore> store = session.catalog()->store(linked.id);

        // The backup attached to the receipt (the receipt's own status leaves the time out).
        const std::optional<CloudRecord> uploaded = receipt(child);
        QVERIFY(uploaded);
        QFile file(uploaded->valueAs<CloudAsset>(BackupAsset::field)->filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ChildBackup backup = ChildBackup::fromJson(Json::parse(file.readAll()));
        QVERIFY(backup.deviceStatus && backup.deviceStatus->freeVideoUsage);
        const DeviceStatus &status = *backup.deviceStatus;
        QCOMPARE(*status.freeVideoUsage, store->freeVideoUsage(store->appliedRules(), status.observedAt));
        QCOMPARE(status.freeVideoUsage->limitMinutes, 40);

        ChildBackup expected = session.catalog()->snapshot(linked);
        expected.deviceStatus = backup.deviceStatus;
        QCOMPARE(backup.toJson(), expected.toJson());
        QVERIFY(backup.history.rewardReport);
    }

    void childThatCannotBeBroughtInLineDoesNotStopTheOthers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("rules that never apply")
            << "rules" << "小明：请检查家庭时区、观看时段、站点、心愿券张数和礼品库存。";
        QTest::newRow("a local database that does not open") << "database" << "";
        QTest::newRow("a child on no computer") << "device" << "小明：设备分配已变化。";
    }

    void childThatCannotBeBroughtInLineDoesNotStopTheOthers()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        HouseholdChild first = childOnComputer("小明");
        const HouseholdChild second = childOnComputer("小红");
        place(first);
        place(second);
        std::optional<ChildSession> session(std::in_place, false);
        sync(*session, assignments());
        const QUuid firstProfile = linkedTo(*session, first)->id;
        const QByteArray firstDigest = session->reported().value(firstProfile);
        const QString firstUpload = receipt(first)->recordChangeTag();
        const QString secondUpload = receipt(second)->recordChangeTag();

        QList<MacAssignment> list = assignments();
        auto broken = std::find_if(list.begin(), list.end(),
                                   [&](const MacAssignment &assignment) { return assignment.child.id == first.id; });
        std::iter_swap(broken, list.begin()); // the failing child comes first in the pass
        if (fault == "rules") {
            RewardRules rules;
            rules.zone = QStringLiteral("Nowhere/Atlantis");
            list[0].child.rewardRules = rules;
        } else if (fault == "device") {
            list[0].child.device.reset();
        } else if (fault == "database") {
            // The program starts again and finds the child's database overwritten.
            damageDatabase(session, first);
        }
        ChildSession *running = &*session;
        m_clock->advance(60);

        QSignalSpy problemsChanged(running, &ChildSession::householdProblemsChanged);
        const QStringList problems = sync(*running, list);

        QCOMPARE(problems.size(), 1);
        if (line.isEmpty())
            QVERIFY2(problems.first().startsWith("小明：") && problems.first().size() > 3, qPrintable(problems.first()));
        else
            QCOMPARE(problems.first(), line);
        QCOMPARE(running->householdProblems(), problems);
        QCOMPARE(problemsChanged.count(), 1);
        // The failing child keeps what it had; the other one went on and was uploaded.
        QCOMPARE(receipt(first)->recordChangeTag(), firstUpload);
        QCOMPARE(running->reported().value(firstProfile), firstDigest);
        QVERIFY(linkedTo(*running, first));
        QVERIFY(receipt(second)->recordChangeTag() != secondUpload);

        // Once every child is in line again, the problem lines go.
        if (fault != "database") {
            QCOMPARE(sync(*running, assignments()), QStringList());
            QVERIFY(running->householdProblems().isEmpty());
        }
    }

    void unreadableAssignmentKeepsItsChildAsItWas_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("not JSON") << QByteArray("{\"id\": ");
        QTest::newRow("no child at all") << QByteArray("{\"id\": 7}");
        QTest::newRow("name beyond its bound") << QByteArray("{\"name\": \"" + QByteArray(3000, 'x') + "\"}");
    }

    // One assigned-child record that does not decode, between two good ones: the two good
    // children are synced; the other one's child is neither assigned nor withdrawn (its
    // profile stays available, nothing of its wallet is handed over as late); the record is
    // reported once, not on every pass.
    void unreadableAssignmentKeepsItsChildAsItWas()
    {
        QFETCH(QByteArray, payload);
        const HouseholdChild first = childOnComputer("小明");
        const HouseholdChild middle = childOnComputer("小红");
        const HouseholdChild last = childOnComputer("小刚");
        for (const HouseholdChild &child : {first, middle, last})
            place(child);
        ChildSession session(false);
        QCOMPARE(syncListed(session), QStringList());
        const QUuid middleProfile = linkedTo(session, middle)->id;
        const QByteArray middleDigest = session.reported().value(middleProfile);
        const QString middleUpload = receipt(middle)->recordChangeTag();

        CloudRecord damaged = *fetch(uuidText(middle.id), control());
        damaged.setValue("payload", payload);
        awaitCloud(m_parent->saveRecord(damaged));
        for (int pass = 0; pass < 2; ++pass) {
            const QString firstUpload = receipt(first)->recordChangeTag();
            const QString lastUpload = receipt(last)->recordChangeTag();
            m_clock->advance(60);
            if (pass == 1)
                QTest::failOnWarning(QRegularExpression("A zone record was skipped"));

            const QStringList problems = syncListed(session);

            if (pass == 0) {
                QCOMPARE(problems.size(), 1);
                QVERIFY2(problems.first().startsWith("有一条设备分配无法读取，已跳过："), qPrintable(problems.first()));
            } else {
                QCOMPARE(problems, QStringList());
            }
            QVERIFY(receipt(first)->recordChangeTag() != firstUpload);
            QVERIFY(receipt(last)->recordChangeTag() != lastUpload);
            const ChildProfile *kept = linkedTo(session, middle);
            QVERIFY(kept && kept->available);
            QCOMPARE(kept->id, middleProfile);
            QCOMPARE(session.reported().value(middleProfile), middleDigest);
            QCOMPARE(receipt(middle)->recordChangeTag(), middleUpload);
            QVERIFY(!fetch("late-" + uuidText(middle.id) + "-1", activity()));
        }

        // A record truly gone still withdraws its child.
        awaitCloud(m_parent->database(control()).modifyRecords({}, {damaged.recordID()}));
        QCOMPARE(syncListed(session), QStringList());
        QVERIFY(!linkedTo(session, middle)->available);
    }

    // A child held for the parent's choice stays held while its record does not read, and
    // goes once the record is truly gone.
    void heldChildStaysHeldWhileItsRecordDoesNotRead()
    {
        ProfileFolder::writeProfilesTo(AppPaths::dataRoot(), {ChildProfile::make(QUuid::createUuid(), "小红")});
        const HouseholdChild child = childOnComputer("小明");
        place(child);
        ChildSession session(false);
        QCOMPARE(syncListed(session), QStringList());
        QCOMPARE(session.pending().size(), 1);

        CloudRecord damaged = *fetch(uuidText(child.id), control());
        damaged.setValue("payload", QByteArray("{\"id\": "));
        awaitCloud(m_parent->saveRecord(damaged));
        QCOMPARE(syncListed(session).size(), 1);
        QCOMPARE(session.pending().size(), 1);
        QCOMPARE(session.pending().first().child.id, child.id);

        awaitCloud(m_parent->database(control()).modifyRecords({}, {damaged.recordID()}));
        QCOMPARE(syncListed(session), QStringList());
        QVERIFY(session.pending().isEmpty());
    }

    void refusedParentCommandIsALineAndTheRestApplies()
    {
        HouseholdChild child = childOnComputer("小明");
        RewardCommand reward;
        reward.id = QUuid::createUuid();
        reward.amount = 3;
        reward.reason = QStringLiteral("奖励");
        RewardCommand delivery;
        delivery.id = QUuid::createUuid();
        delivery.action = RewardCommand::Action::deliver;
        delivery.orderID = QUuid::createUuid(); // an order this computer never had
        delivery.reason = QStringLiteral("送到了");
        child.commands = QList<RewardCommand>{delivery, reward};
        place(child);
        ChildSession session(false);

        QCOMPARE(sync(session, assignments()), QStringList{"小明：礼品订单尚未恢复，请先核对备份。"});

        const ChildProfile *profile = linkedTo(session, child);
        QCOMPARE(session.catalog()->store(profile->id)->rewardReport().events.size(), 1);
        QVERIFY(receipt(child));
        QVERIFY(session.reported().contains(profile->id));
    }

    void lostBindingEndsTheRunForEveryChild()
    {
        const HouseholdChild first = childOnComputer("小明");
        const HouseholdChild second = childOnComputer("小红");
        place(first);
        place(second);
        QList<MacAssignment> list = assignments();
        ChildSession session(false);
        // The computer's activity zone is gone: that concerns every child, so the run ends.
        CloudFaults faults(m_cloud->folder());
        faults.failZone(m_computer.account, m_parent.account, activity().zoneName, CloudErrorCode::UserDeletedZone);
        try {
            sync(session, list);
            QFAIL("the run went on");
        } catch (const CloudError &error) {
            QCOMPARE(error.code(), CloudErrorCode::UserDeletedZone);
        }
        QVERIFY(session.householdProblems().isEmpty());
        QVERIFY(session.reported().isEmpty());
        faults.clear();
        QCOMPARE(sync(session, list), QStringList());
        QCOMPARE(session.reported().size(), 2);
    }

    // A binding lost while one child is brought in line concerns every child: it ends the run
    // as itself, so the pairing pass drops what belonged to the binding.
    void bindingLostInsideAChildEndsTheRun()
    {
        const QUuid mac = QUuid::createUuid();
        FamilyAccount other = sharedComputer(mac);
        HouseholdChild child = childOnComputer("小明");
        const QList<MacAssignment> snapshot = placeOnSharedComputer(child, mac, other);
        QCOMPARE(snapshot.size(), 1);
        // The parents withdraw the child from that computer after the pass read its assignments.
        CloudRecord assigned = *fetch(uuidText(child.id), DeviceZones::control(mac, defaultZoneName));
        assigned.setValue("withdrawn", qint64(child.revision));
        awaitCloud(m_parent->saveRecord(assigned));

        ChildSession session(false);
        session.setDeviceHealth(m_health.get());
        QVERIFY_THROWS_EXCEPTION(InactiveDeviceBinding,
                                 awaitCloud(session.syncHousehold(snapshot, mac, {}, *other.pairing, 1, [] { return 1; })));
        QVERIFY(session.householdProblems().isEmpty());
        QVERIFY(session.reported().isEmpty());
    }

    // A late wallet that cannot be handed over ends the run before any assigned child.
    void failedLateWalletEndsTheRun()
    {
        const HouseholdChild left = childOnComputer("小明");
        const HouseholdChild staying = childOnComputer("小红");
        place(left);
        place(staying);
        std::optional<ChildSession> session(std::in_place, false);
        sync(*session, assignments());
        QList<MacAssignment> list = assignments();
        list.removeIf([&](const MacAssignment &assignment) { return assignment.child.id == left.id; });
        QCOMPARE(sync(*session, list), QStringList());
        QVERIFY(!linkedTo(*session, left)->available);
        const QString stayingUpload = receipt(staying)->recordChangeTag();

        // The departed child's database no longer opens: its late wallet cannot be made.
        damageDatabase(session, left);
        m_clock->advance(60);
        bool failed = false;
        try {
            sync(*session, list);
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY2(failed, "the run went on past the late wallet");
        QVERIFY(session->householdProblems().isEmpty());
        QCOMPARE(receipt(staying)->recordChangeTag(), stayingUpload);
    }

    void sharedZoneWithANewerRevisionStopsBeforeTheChild()
    {
        const QUuid mac = QUuid::createUuid();
        FamilyAccount other = sharedComputer(mac);
        HouseholdChild child = childOnComputer("小明");
        const QList<MacAssignment> snapshot = placeOnSharedComputer(child, mac, other);
        QCOMPARE(snapshot.size(), 1);
        QVERIFY(snapshot.first().isSharedZone());
        // The parents edit the child after the pass read its assignments.
        child.revision = 2;
        place(child);

        ChildSession session(false);
        session.setDeviceHealth(m_health.get());
        QCOMPARE(awaitCloud(session.syncHousehold(snapshot, mac, {}, *other.pairing, 1, [] { return 1; })),
                 QStringList());
        QVERIFY(linkedTo(session, child));
        QVERIFY(session.reported().isEmpty());
        QVERIFY(!fetch(uuidText(child.id), DeviceZones::activity(mac, defaultZoneName)));
        // The next pass reads the new revision and goes through.
        const QList<MacAssignment> fresh = awaitCloud(other->macAssignments(mac))->assignments;
        QCOMPARE(awaitCloud(session.syncHousehold(fresh, mac, {}, *other.pairing, 1, [] { return 1; })), QStringList());
        QCOMPARE(session.reported().size(), 1);
    }

    void withdrawnChildBecomesUnavailableAndTheRunGoesOn()
    {
        const HouseholdChild child = childOnComputer("小明");
        place(child);
        ChildSession session(false);
        sync(session, assignments());
        QVERIFY(linkedTo(session, child)->available);

        QSignalSpy pendingChanged(&session, &ChildSession::pendingChanged);
        QCOMPARE(sync(session, {}), QStringList());
        QVERIFY(!linkedTo(session, child)->available);
        QCOMPARE(pendingChanged.count(), 1);
        // Its late wallet has nothing to report before the parents withdrew it: nothing written.
        QVERIFY(!fetch("late-" + uuidText(child.id) + "-1", activity()));
    }

    void newerPassStopsTheRunQuietly()
    {
        const HouseholdChild child = childOnComputer("小明");
        place(child);
        ChildSession session(false);
        const QList<MacAssignment> list = assignments();
        m_version = 2; // a newer pass began before this one reached the children
        session.setDeviceHealth(m_health.get());
        QCOMPARE(awaitCloud(session.syncHousehold(list, m_mac, {}, *m_computer.pairing, 1, [this] { return m_version; })),
                 QStringList());
        QVERIFY(!linkedTo(session, child));
        QVERIFY(!receipt(child));
    }

    void testingModeDoesNothing()
    {
        const HouseholdChild child = childOnComputer("小明");
        place(child);
        ChildSession session(true);
        QSignalSpy pendingChanged(&session, &ChildSession::pendingChanged);
        QCOMPARE(sync(session, assignments()), QStringList());
        QCOMPARE(pendingChanged.count(), 0);
        QVERIFY(!receipt(child));
    }
};

KIVORA_REGISTER_TEST(HouseholdSyncTest)
#include "HouseholdSyncTest.moc"
