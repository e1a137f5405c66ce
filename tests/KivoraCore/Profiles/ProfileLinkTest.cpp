/*
 * Exercises how a household's assignment is applied to the profiles on this device: creating a
 * profile, adopting a local one, restoring a backup, or refusing. The helpers build an assignment
 * and a backup with matching IDs, and each test changes the few fields it is about. Many cases
 * start from a profiles file written before the folder is opened, which fixes the local generation
 * or revisions. Refusals are checked twice, by their sentence and by the stored profiles staying
 * as they were.
 */
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QFile>

using namespace kivora;
using namespace kivora::testing;
using kivora::test::pairingFailureOf;

namespace {

// IDs are spread over number ranges, such as 100 and up for children, 200 and up for resets and
// 300 and up for rounds, so that different things do not share one by accident.
const QUuid householdID = profileID(900);

/// An assignment of the household's child `number` at `generation`, on this account's zone.
MacAssignment assignmentOf(int number, qint64 generation)
{
    // The child carries no learning settings, revisions, destination or backup; tests add what
    // they need.
    MacAssignment assignment;
    assignment.family = householdID;
    assignment.child.id = profileID(100 + number);
    assignment.child.name = QStringLiteral("小明");
    assignment.child.generation = generation;
    assignment.child.reset = profileID(200 + number);
    assignment.activity = CloudZoneID(QStringLiteral("activity"));
    return assignment;
}

/// A backup holding one typing round, a wallet event and a PIN made under `reset`.
ChildBackup backupOf(const QUuid &reset)
{
    // One round and one wallet event are enough to tell after a restore whether both parts of the
    // history arrived.
    TrainingHistory history = TrainingHistory::minimal(true, {{profileID(300), 1, 180, 180, true}}, {noonOfMarch(4)});
    history.rewardReport = RewardReport{};
    history.rewardReport->events = {ledgerEvent(QStringLiteral("adjust:1"), WalletEvent::Kind::adjustment, 9,
                                                noonOfMarch(4), QStringLiteral("2024-03-04"))};
    // The PIN belongs to the reset passed in. Whether it survives a restore depends on that value
    // matching the assignment's reset.
    ChildBackup backup = ChildBackup::make(history, PINVerifier{QByteArray(16, 'p'), QByteArray(32, 'v')}, reset);
    backup.avatar = ChildAvatar::preset(ChildAvatar::Preset::fox);
    return backup;
}

// Keeps the order in which the ledger returns its events, since a caller looks at the first one.
QList<QString> walletIDs(TrainingStore &store)
{
    QList<QString> ids;
    for (const WalletEvent &event : store.read([](Database &database) { return WalletLedger::events(database); }))
        ids.append(event.id);
    return ids;
}

} // namespace

class ProfileLinkTest : public QObject {
    Q_OBJECT

private slots:
    void freshChildGetsANewLinkedProfile()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 1);
        assignment.child.learning = LearningSettings{3, true, std::nullopt};
        const ChildProfile linked = profiles->apply(assignment);
        QCOMPARE(linked.family, householdID);
        QCOMPARE(linked.child, assignment.child.id);
        QCOMPARE(linked.name, QStringLiteral("小明"));
        QCOMPARE(linked.generation, 1);
        QCOMPARE(linked.reset, assignment.child.reset);
        QCOMPARE(linked.learning, assignment.child.learning);
        QVERIFY(linked.available);
        QCOMPARE(profiles->profiles(), QList<ChildProfile>{linked});

        // The same assignment again writes nothing.
        QFile::remove(folder.profilesFile());
        // With the file deleted, any write would bring it back, so its absence afterwards proves
        // that the repeated assignment changed nothing on disk.
        QCOMPARE(profiles->apply(assignment), linked);
        QVERIFY(!QFile::exists(folder.profilesFile()));
    }

    void legacyProfileIsAdoptedAndKeepsItsDatabase()
    {
        ProfileFolder folder;
        {
            // Creates the old database under its fixed name and closes it at the end of the scope,
            // before the folder is opened and finds it.
            const TrainingStore earlierVersion(folder.filePath("training.sqlite"), ledgerKey(), false, std::nullopt, true);
        }
        const auto profiles = folder.open(false, QStringLiteral("scope-1"));
        const QUuid legacy = profiles->profiles().first().id;
        // Created second, so the legacy profile starts out first in the list; adoption then moves
        // it to the end, as checked below.
        const ChildProfile other = profiles->create(QStringLiteral("小红"));
        profiles->store(legacy)->save({profileID(301), 1, 180, 180, true});

        const ChildProfile linked = profiles->apply(assignmentOf(1, 1), legacy);
        QCOMPARE(linked.id, legacy);
        QCOMPARE(linked.databaseFileName(), QStringLiteral("training.sqlite"));
        QCOMPARE(profiles->profiles().last().id, legacy);
        QCOMPARE(profiles->profiles().first().id, other.id);
        // The round saved before adoption is still there: linking kept the database instead of
        // starting a new one.
        QCOMPARE(profiles->store(legacy)->history(false).rounds.size(), 1);
    }

    void adoptionIsRefused_data()
    {
        QTest::addColumn<qint64>("generation");
        QTest::addColumn<bool>("withSeed");
        QTest::addColumn<bool>("knownProfile");
        // The rows pair generation 2 with a backup, then a backup with generation 1, then name a
        // profile that does not exist. All three end in the same sentence.
        QTest::newRow("second generation") << qint64(2) << true << true;
        QTest::newRow("with a backup") << qint64(1) << true << true;
        QTest::newRow("unknown profile") << qint64(1) << false << false;
    }

    void adoptionIsRefused()
    {
        QFETCH(qint64, generation);
        QFETCH(bool, withSeed);
        QFETCH(bool, knownProfile);
        ProfileFolder folder;
        const auto profiles = folder.open();
        const ChildProfile local = profiles->create(QStringLiteral("小明"));
        MacAssignment assignment = assignmentOf(1, generation);
        if (withSeed)
            assignment.seed = backupOf(assignment.child.reset);
        // Comparing the raw file contents shows that a refusal saved nothing, not even a partial
        // change.
        const QByteArray before = folder.read();
        QCOMPARE(pairingFailureOf([&] { profiles->apply(assignment, knownProfile ? local.id : profileID(77)); }),
                 QStringLiteral("本机档案已关联。"));
        QCOMPARE(folder.read(), before);
    }

    void childMovingHereWithABackupIsRestored_data()
    {
        QTest::addColumn<bool>("sameReset");
        QTest::newRow("PIN kept under the same reset") << true;
        QTest::newRow("PIN dropped after a reset") << false;
    }

    void childMovingHereWithABackupIsRestored()
    {
        QFETCH(bool, sameReset);
        ProfileFolder folder;
        // The profile is linked at generation 2 and the assignment brings 3, so the backup is
        // restored into a new database named with "-g3" while the profile keeps its ID.
        folder.writeProfiles({linkedProfile(1, 2)});
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 3);
        // A backup made under another reset still restores the history and avatar, but its PIN is
        // dropped.
        assignment.seed = backupOf(sameReset ? assignment.child.reset : profileID(555));

        const ChildProfile restored = profiles->apply(assignment);
        QCOMPARE(restored.id, profileID(1));
        QCOMPARE(restored.databaseFileName(), uuidText(profileID(1)) + "-g3.sqlite");
        QCOMPARE(restored.generation, 3);
        QCOMPARE(restored.avatar, assignment.seed->avatar);
        QCOMPARE(restored.verifier.has_value(), sameReset);
        const auto store = profiles->store(restored.id);
        QCOMPARE(store->history(false).rounds, assignment.seed->history.rounds);
        // Only the first event is compared, which leaves room for others after the one from the
        // backup.
        QCOMPARE(walletIDs(*store).first(), QStringLiteral("adjust:1"));
    }

    void generationChangesAreRefused_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("assigned");
        QTest::addColumn<bool>("withSeed");
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<QString>("sentence");
        // The stored generation is 2 and the assigned one 1: going back is refused as an expired
        // binding.
        QTest::newRow("older generation") << qint64(2) << qint64(1) << false << false << "这份设备绑定已过期。";
        // The backup is present but still awaits confirmation, and that alone is enough to refuse
        // it.
        QTest::newRow("backup not confirmed") << qint64(1) << qint64(2) << true << true
                                              << "请在家长端刷新设备，确认最新备份后再恢复。";
        // Moving on from generation 1 to 2 without a backup would leave the child with an empty
        // wallet, so it has to wait.
        QTest::newRow("no backup yet") << qint64(1) << qint64(2) << false << false << "等待云端钱包备份，暂时无法接续。";
    }

    void generationChangesAreRefused()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, assigned);
        QFETCH(bool, withSeed);
        QFETCH(bool, awaiting);
        QFETCH(QString, sentence);
        ProfileFolder folder;
        folder.writeProfiles({linkedProfile(1, stored)});
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, assigned);
        if (withSeed)
            assignment.seed = backupOf(assignment.child.reset);
        assignment.awaitingConfirmedSeed = awaiting;
        const QByteArray before = folder.read();
        QCOMPARE(pairingFailureOf([&] { profiles->apply(assignment); }), sentence);
        QCOMPARE(folder.read(), before);
    }

    void gradeOutsideSchoolYearsIsRefused()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 1);
        // Grade 7 is the first value above the accepted range of one to six, and no profile may be
        // created for it.
        assignment.child.learning = LearningSettings{7, std::nullopt, std::nullopt};
        QCOMPARE(pairingFailureOf([&] { profiles->apply(assignment); }), QStringLiteral("请选择小学一年级至六年级。"));
        QVERIFY(profiles->profiles().isEmpty());
    }

    void handedOverChildIsStoredUnavailable()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 1);
        // The assignment is otherwise the plain one that yields an available profile, so the
        // destination alone makes the difference.
        assignment.child.destination = profileID(600);
        QVERIFY(!profiles->apply(assignment).available);
    }

    void gradeEditsMergeByRevision_data()
    {
        QTest::addColumn<std::optional<qint64>>("householdRevision");
        QTest::addColumn<qint64>("expectedGrade");
        QTest::addColumn<std::optional<qint64>>("expectedRevision");
        // The local grade is 2 at revision 5. Household revision 4 is older, so 2 and 5 stay;
        // revision 6 is newer, so grade 4 and revision 6 win; a household without a revision loses
        // to the local edit.
        QTest::newRow("household revision 4, local 5") << std::optional<qint64>(4) << qint64(2) << std::optional<qint64>(5);
        QTest::newRow("household revision 6, local 5") << std::optional<qint64>(6) << qint64(4) << std::optional<qint64>(6);
        QTest::newRow("household without revision") << std::optional<qint64>() << qint64(2) << std::optional<qint64>(5);
    }

    void gradeEditsMergeByRevision()
    {
        QFETCH(std::optional<qint64>, householdRevision);
        QFETCH(qint64, expectedGrade);
        QFETCH(std::optional<qint64>, expectedRevision);
        ProfileFolder folder;
        ChildProfile local = linkedProfile(1, 1);
        local.learning = LearningSettings{2, std::nullopt, std::nullopt};
        local.gradeRevision = 5;
        folder.writeProfiles({local});
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 1);
        // The two values after the grade come from the household in each row, even where the local
        // grade wins: the revision decides about the grade alone.
        assignment.child.learning = LearningSettings{4, true, false};
        assignment.child.gradeRevision = householdRevision;
        const ChildProfile merged = profiles->apply(assignment);
        QCOMPARE(merged.learning, (LearningSettings{expectedGrade, true, false}));
        QCOMPARE(merged.gradeRevision, expectedRevision);
    }

    void unlockEditsMergeChoiceByChoice()
    {
        ProfileFolder folder;
        ChildProfile local = linkedProfile(1, 1);
        local.learning = LearningSettings{3, true, true};
        // Each choice has a revision of its own. The first is 4 here against 2 from the household,
        // the second 1 against 3, so each side wins one.
        local.accessEdit = LearningAccessEdit{LearningAccessEdit::Choice{true, 4}, LearningAccessEdit::Choice{true, 1}};
        folder.writeProfiles({local});
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 1);
        assignment.child.learning = LearningSettings{3, false, false};
        assignment.child.accessEdit =
            LearningAccessEdit{LearningAccessEdit::Choice{false, 2}, LearningAccessEdit::Choice{false, 3}};
        const ChildProfile merged = profiles->apply(assignment);
        // Reading was changed here later; the input method by the parents later.
        QCOMPARE(merged.learning, (LearningSettings{3, true, false}));
        // The merged edit keeps the winning revisions, 4 and 3, so a later merge compares against
        // the newest change of each choice.
        QCOMPARE(merged.accessEdit,
                 (LearningAccessEdit{LearningAccessEdit::Choice{true, 4}, LearningAccessEdit::Choice{false, 3}}));

        // Without any choice on either side the edit stays absent.
        ProfileFolder plain;
        const auto fresh = plain.open();
        QVERIFY(!fresh->apply(assignmentOf(2, 1)).accessEdit);
    }

    void snapshotCarriesTheLinkedProfile()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        MacAssignment assignment = assignmentOf(1, 1);
        assignment.child.learning = LearningSettings{3, std::nullopt, std::nullopt};
        assignment.child.gradeRevision = 2;
        const ChildProfile linked = profiles->apply(assignment);
        // Gives the history one round, so the snapshot has to read the child's database as well as
        // the profile.
        profiles->store(linked.id)->save({profileID(302), 2, 200, 200, true});

        const ChildBackup backup = profiles->snapshot(linked);
        QCOMPARE(backup.reset, assignment.child.reset);
        // Combines the linked grade 3 with its revision 2.
        QCOMPARE(backup.gradeEdit, (GradeEdit{3, 2}));
        QVERIFY(backup.history.rewardReport);
        QCOMPARE(backup.history.rounds.size(), 1);
        // No PIN was ever set for this profile, so the backup must leave it out.
        QVERIFY(!backup.pin);

        // A profile created locally belongs to no household, so there is no link to back up under
        // and the snapshot is refused.
        const ChildProfile independent = profiles->create(QStringLiteral("小红"));
        QCOMPARE(pairingFailureOf([&] { profiles->snapshot(independent); }), QStringLiteral("档案尚未完成关联。"));
    }
};

KIVORA_REGISTER_TEST(ProfileLinkTest)
#include "ProfileLinkTest.moc"
