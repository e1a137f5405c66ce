/*
 * Tests ChildProfiles against real folders: loading and replacing the profile list, the edits
 * allowed on each kind of profile, and the opening of training databases. Most tests write a list,
 * open it, make a change and then compare the list in memory with a fresh opening or with the raw
 * bytes. Refusals are compared by their message, and an unchanged file shows that nothing was
 * written. The later tests go from the list to the stores behind it, where the wallet ledger and
 * the family's rules decide what opens and whether learning may start.
 */
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/KivoraCore/Media/TestImages.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

using namespace kivora;
using namespace kivora::testing;
using kivora::test::FileSizeLimit;
using kivora::test::fileModeOf;
using kivora::test::pairingFailureOf;

namespace {

// Builds the assignment that restrict compares with a profile. The profile must be linked, because
// its family and child are dereferenced. The generation is a separate argument so that a test can
// make it differ from the profile's own.
MacAssignment assignmentFor(const ChildProfile &profile, qint64 generation,
                            const std::optional<QUuid> &destination = std::nullopt)
{
    MacAssignment assignment;
    assignment.family = *profile.family;
    assignment.child.id = *profile.child;
    assignment.child.generation = generation;
    assignment.child.destination = destination;
    return assignment;
}

// Puts default reward rules for the given generation into the store, as if the family's policy had
// arrived. canStartLearning depends on this generation.
void applyFamilyRules(TrainingStore &store, qint64 generation)
{
    store.queue().write([generation](Database &database) {
        RewardState::write(AppliedRewards{RewardRules(), 1, generation, std::nullopt}, RewardState::Key::policy,
                           database);
    });
}

} // namespace

class ChildProfilesTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWritesAnEmptyList()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        QVERIFY(profiles->profiles().isEmpty());
        // Opening an empty folder already writes the file, so a later start finds a list and does
        // not treat the folder as new.
        QCOMPARE(folder.read(), QByteArray("[]"));
        QCOMPARE(fileModeOf(folder.profilesFile()), 0600u);
    }

    void missingFoldersAreCreated()
    {
        ProfileFolder folder;
        // None of the three levels exists yet, so the constructor has to create the parents too.
        const QString nested = folder.filePath(QStringLiteral("a/b/Kivora"));
        ChildProfiles profiles(nested, std::nullopt, std::nullopt, false);
        QVERIFY(QFile::exists(QDir(nested).filePath("profiles.json")));
    }

    void legacyDatabaseBecomesAProfile()
    {
        ProfileFolder folder;
        {
            // Leaves a training.sqlite with no profiles.json beside it, which is the state that
            // triggers the adoption. The block closes the store before the folder is opened.
            const TrainingStore earlierVersion(folder.filePath("training.sqlite"), ledgerKey(), false, std::nullopt, true);
        }
        QUuid legacyID;
        {
            const auto profiles = folder.open(false, QStringLiteral("scope-1"));
            QCOMPARE(profiles->profiles().size(), 1);
            const ChildProfile &legacy = profiles->profiles().first();
            // The identifier is new on each run, so the expected profile borrows it; everything
            // else is compared with fixed values.
            ChildProfile expected = ChildProfile::make(legacy.id, QStringLiteral("原有训练档案"));
            expected.legacyStore = true;
            expected.legacyScope = QStringLiteral("scope-1");
            QCOMPARE(legacy, expected);
            // The adopted profile keeps using the existing database; nothing is moved to a file
            // named after its identifier.
            QCOMPARE(profiles->store(legacy.id)->queue().path(), folder.filePath("training.sqlite"));
            legacyID = legacy.id;
        }
        QCOMPARE(QDir(folder.path()).entryList({"*.sqlite"}, QDir::Files), QStringList{"training.sqlite"});
        // The next start reads the file: the same profile, no second one.
        const auto reopened = folder.open(false, QStringLiteral("scope-1"));
        QCOMPARE(reopened->profiles().size(), 1);
        QCOMPARE(reopened->profiles().first().id, legacyID);
    }

    void loadingReadsEveryProfileAndWritesNothing()
    {
        ProfileFolder folder;
        ChildProfile linked = linkedProfile(2, 3);
        linked.learning = LearningSettings{5, std::nullopt, true};
        linked.verifier = PINVerifier{QByteArray(16, 'a'), QByteArray(32, 'b')};
        const QList<ChildProfile> stored{ChildProfile::make(profileID(1), QStringLiteral("小明")), linked};
        // Indented text differs from the compact form that the store writes, so a needless rewrite
        // would show in the byte comparison below.
        folder.write(QJsonDocument(Json::encode(stored).toArray()).toJson(QJsonDocument::Indented));
        const QByteArray bytes = folder.read();
        const auto profiles = folder.open();
        QCOMPARE(profiles->profiles(), stored);
        QCOMPARE(folder.read(), bytes);
    }

    void emptyArrayLoads()
    {
        ProfileFolder folder;
        // The inner space plays the same part: a rewrite would turn the text into "[]".
        folder.write("[ ]");
        QVERIFY(folder.open()->profiles().isEmpty());
        QCOMPARE(folder.read(), QByteArray("[ ]"));
    }

    void unreadableFileFailsTheStore_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = Json::serialize(ChildProfile::make(profileID(1), QStringLiteral("小明")).toJson());
        QByteArray lacksAttempts = good;
        // Renaming the key takes a required member away. The first element stays valid, so the row
        // proves that one bad element fails the whole list instead of being skipped.
        lacksAttempts.replace("\"attempts\"", "\"attempt\"");
        QTest::newRow("second element lacks attempts") << "[" + good + "," + lacksAttempts + "]";
        QByteArray wrongType = good;
        // The number 1 must not pass for true. The replacement depends on the compact form,
        // without a space after the colon; otherwise it would match nothing.
        wrongType.replace("\"available\":true", "\"available\":1");
        QTest::newRow("available is a number") << "[" + good + "," + wrongType + "]";
        QTest::newRow("not an array") << good;
        QTest::newRow("cut short") << "[" + good.left(good.size() / 2);
    }

    // The person sees the store's sentence, never the parser's English; the file stays.
    void unreadableFileFailsTheStore()
    {
        QFETCH(QByteArray, content);
        ProfileFolder folder;
        folder.write(content);
        QCOMPARE(pairingFailureOf([&] { folder.open(); }), QStringLiteral("无法打开孩子档案。"));
        QCOMPARE(folder.read(), content);
        // The refusal must leave no trace either: no empty replacement, no temporary file and no
        // database beside the original.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"profiles.json"});
    }

    void profilesAreNeverWrittenThroughASymbolicLink()
    {
        ProfileFolder folder;
        QTemporaryDir outside;
        const QString target = QDir(outside.path()).filePath("elsewhere.json");
        // A valid empty list is made outside the folder and renamed, so reading through the link
        // succeeds and just the write is put to the test.
        ProfileFolder::writeProfilesTo(outside.path(), {});
        QVERIFY(QFile::rename(QDir(outside.path()).filePath("profiles.json"), target));
        QVERIFY(QFile::link(target, folder.profilesFile()));
        const auto profiles = folder.open();

        QVERIFY_THROWS_EXCEPTION(FileError, profiles->create(QStringLiteral("小明")));
        // The new profile must not stay in memory when it could not be saved.
        QVERIFY(profiles->profiles().isEmpty());
        // The link itself must remain too: replacing it with a regular file would also count as a
        // write here.
        QVERIFY(QFileInfo(folder.profilesFile()).isSymLink());
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("[]"));
    }

    void databaseNamesStayInsideTheDataFolder_data()
    {
        QTest::addColumn<QString>("generationFile");
        QTest::newRow("climbs out") << QStringLiteral("../outside.sqlite");
        // The %1 stands for the outside folder, whose path is known only when the test runs.
        QTest::newRow("absolute") << QStringLiteral("%1/outside.sqlite");
        QTest::newRow("in a subfolder") << QStringLiteral("nested/outside.sqlite");
        QTest::newRow("the folder itself") << QStringLiteral("..");
        QTest::newRow("empty") << QString();
    }

    void databaseNamesStayInsideTheDataFolder()
    {
        QFETCH(QString, generationFile);
        QTemporaryDir outside;
        ProfileFolder folder;
        // A name of this run alone, so that no file left by another shows up as this one's.
        const QString outsideName = "outside-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".sqlite";
        generationFile.replace("outside.sqlite", outsideName);
        ChildProfile restored = linkedProfile(2, 2);
        restored.generationFile = generationFile.contains(QLatin1String("%1")) ? generationFile.arg(outside.path())
                                                                              : generationFile;
        folder.writeProfiles({restored});
        // The list opens in spite of the bad name. The name is checked when the store is asked
        // for, so one such entry does not lock the person out of the other profiles.
        const auto profiles = folder.open();

        QCOMPARE(pairingFailureOf([&] { profiles->store(restored.id); }), QStringLiteral("无法打开孩子档案。"));
        QVERIFY(QDir(outside.path()).isEmpty());
        // This is where the "../" row would have put its database, next to the data folder.
        QVERIFY(!QFile::exists(QDir(folder.path()).filePath("../" + outsideName)));
        // Nothing may be created inside either, such as the "nested" folder of the third row.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"profiles.json"});
    }

    void writesReplaceTheFile()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        const ino_t before = folder.profilesInode();
        const ChildProfile created = profiles->create(QStringLiteral("小明"));
        // A different inode means that a new file took the place of the old one, so the old
        // content was not overwritten piece by piece. The file mode has to be set again for that
        // new file.
        QVERIFY(folder.profilesInode() != before);
        QCOMPARE(fileModeOf(folder.profilesFile()), 0600u);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"profiles.json"});
        QCOMPARE(folder.open()->profiles(), QList<ChildProfile>{created});
    }

    void failedWriteKeepsFileAndList()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        const ChildProfile created = profiles->create(QStringLiteral("小明"));
        const QByteArray bytes = folder.read();
        {
            // The limit leaves 64 bytes of room, while the new name takes 2000 characters of three
            // UTF-8 bytes, about 6000 bytes. The write therefore fails part of the way through.
            // The block ends the limit before the checks that follow.
            const FileSizeLimit limit(rlim_t(bytes.size() + 64));
            QVERIFY_THROWS_EXCEPTION(FileError, profiles->rename(created.id, QString(2000, QChar(u'长'))));
        }
        QCOMPARE(folder.read(), bytes);
        // The old name is still in memory, so a rename takes effect there only if the file was
        // written.
        QCOMPARE(profiles->profiles(), QList<ChildProfile>{created});
        // The partly written temporary file must be gone as well.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"profiles.json"});
    }

    void createTrimsTheNickname()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        const ChildProfile first = profiles->create(QStringLiteral("  小明\n "));
        QCOMPARE(first, ChildProfile::make(first.id, QStringLiteral("小明")));
        const ChildProfile second = profiles->create(QStringLiteral("小红"));
        // New profiles are added at the end; other tests rely on this order when they use an
        // index.
        QCOMPARE(profiles->profiles(), (QList<ChildProfile>{first, second}));
        const QByteArray bytes = folder.read();
        // A name of nothing but white space is empty once trimmed. It is refused before anything
        // is written.
        QCOMPARE(pairingFailureOf([&] { profiles->create(QStringLiteral(" \n\t ")); }), QStringLiteral("请填写孩子昵称。"));
        QCOMPARE(folder.read(), bytes);
        QCOMPARE(profiles->profiles().size(), 2);
    }

    void rename()
    {
        ProfileFolder folder;
        folder.writeProfiles({ChildProfile::make(profileID(1), QStringLiteral("小明")), linkedProfile(2)});
        const auto profiles = folder.open();
        profiles->rename(profileID(1), QStringLiteral(" 明明 "));
        QCOMPARE(profiles->profiles().first().name, QStringLiteral("明明"));
        QCOMPARE(folder.open()->profiles().first().name, QStringLiteral("明明"));
        // A linked profile gets its name from the family, so it cannot be renamed here.
        QCOMPARE(pairingFailureOf([&] { profiles->rename(profileID(2), QStringLiteral("新名字")); }),
                 QStringLiteral("请在家长端修改家庭档案。"));
        QCOMPARE(pairingFailureOf([&] { profiles->rename(profileID(3), QStringLiteral("新名字")); }),
                 QStringLiteral("孩子档案不存在。"));
        // The profile does not exist either, yet the message is about the name: the name is
        // checked before the profile is looked up.
        QCOMPARE(pairingFailureOf([&] { profiles->rename(profileID(3), QStringLiteral(" ")); }),
                 QStringLiteral("请填写孩子昵称。"));
    }

    void setGradeOnLinkedAndIndependentProfiles()
    {
        ProfileFolder folder;
        ChildProfile independent = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        ChildProfile linked = linkedProfile(2);
        // The second member is set so that the test can tell replacing the grade from replacing
        // all the settings.
        independent.learning = linked.learning = LearningSettings{2, true, std::nullopt};
        folder.writeProfiles({independent, linked});
        const auto profiles = folder.open();
        profiles->setGrade(3, profileID(1));
        profiles->setGrade(3, profileID(2));
        QCOMPARE(profiles->profiles()[0].learning, (LearningSettings{3, true, std::nullopt}));
        QCOMPARE(profiles->profiles()[0].gradeRevision, std::nullopt);
        QCOMPARE(profiles->profiles()[1].learning, (LearningSettings{3, true, std::nullopt}));
        // Linked profiles count local grade changes, with an absent revision counting as 0, so the
        // first change gives 1. Independent profiles keep no revision.
        QCOMPARE(profiles->profiles()[1].gradeRevision, std::optional<qint64>(1));
        QCOMPARE(folder.open()->profiles(), profiles->profiles());
    }

    void setGradeRefusals()
    {
        ProfileFolder folder;
        folder.writeProfiles({ChildProfile::make(profileID(1), QStringLiteral("小明")), unavailableProfile(2)});
        const auto profiles = folder.open();
        const ino_t inode = folder.profilesInode();
        // Grade 1 is the current grade of a profile without learning settings.
        profiles->setGrade(1, profileID(1));
        // Choosing the grade that already applies writes nothing and does not create learning
        // settings.
        QCOMPARE(folder.profilesInode(), inode);
        QCOMPARE(profiles->profiles()[0].learning, std::nullopt);
        QCOMPARE(pairingFailureOf([&] { profiles->setGrade(1, profileID(2)); }), QStringLiteral("此档案目前未分配给本机。"));
        QCOMPARE(pairingFailureOf([&] { profiles->setGrade(7, profileID(1)); }), QStringLiteral("请选择小学一年级至六年级。"));
        QCOMPARE(pairingFailureOf([&] { profiles->setGrade(0, profileID(1)); }), QStringLiteral("请选择小学一年级至六年级。"));
        QCOMPARE(pairingFailureOf([&] { profiles->setGrade(2, profileID(3)); }), QStringLiteral("孩子档案不存在。"));
        QCOMPARE(folder.profilesInode(), inode);
        profiles->setGrade(4, profileID(1));
        // The first real change creates the settings with the chosen grade and leaves the two
        // access choices unset.
        QCOMPARE(profiles->profiles()[0].learning, (LearningSettings{4, std::nullopt, std::nullopt}));
    }

    // Each of the three settings is compared with its old value, and only those that differ get a
    // new revision. An edit of one setting therefore does not claim the others as changed locally.
    void setLearningRecordsLocalEditsOfLinkedProfiles()
    {
        ProfileFolder folder;
        ChildProfile linked = linkedProfile(2);
        linked.learning = LearningSettings{2, std::nullopt, false};
        ChildProfile edited = linkedProfile(3);
        edited.learning = LearningSettings{2, std::nullopt, false};
        edited.gradeRevision = 4;
        edited.accessEdit = LearningAccessEdit{std::nullopt, LearningAccessEdit::Choice{false, 2}};
        folder.writeProfiles({ChildProfile::make(profileID(1), QStringLiteral("小明")), linked, edited});
        const auto profiles = folder.open();

        // Only the second member differs from {2, unset, false}, so one choice is recorded, with
        // revision 1. The grade is the same and gets no revision.
        profiles->setLearning({2, true, false}, profileID(2));
        const ChildProfile &readingOnly = profiles->profiles()[1];
        QCOMPARE(readingOnly.accessEdit, (LearningAccessEdit{LearningAccessEdit::Choice{true, 1}, std::nullopt}));
        QCOMPARE(readingOnly.gradeRevision, std::nullopt);
        QCOMPARE(readingOnly.learning, (LearningSettings{2, true, false}));

        // The grade goes from 2 to 5 and its revision from 4 to 5. The third member goes from
        // false to unset, which is a change too: its choice is recorded without a value, and its
        // revision rises from 2 to 3.
        profiles->setLearning({5, std::nullopt, std::nullopt}, profileID(3));
        const ChildProfile &regraded = profiles->profiles()[2];
        QCOMPARE(regraded.accessEdit,
                 (LearningAccessEdit{std::nullopt, LearningAccessEdit::Choice{std::nullopt, 3}}));
        QCOMPARE(regraded.gradeRevision, std::optional<qint64>(5));

        profiles->setLearning({6, true, std::nullopt}, profileID(1));
        QCOMPARE(profiles->profiles()[0].learning, (LearningSettings{6, true, std::nullopt}));
        // An independent profile takes the new values but records no edits.
        QCOMPARE(profiles->profiles()[0].accessEdit, std::nullopt);
        QCOMPARE(folder.open()->profiles(), profiles->profiles());
    }

    void refusedChangesOfLearningAndAvatar()
    {
        ProfileFolder folder;
        folder.writeProfiles({unavailableProfile(2)});
        const auto profiles = folder.open();
        const QByteArray bytes = folder.read();
        // The three calls show the order of the checks: the grade first, even for an unknown
        // profile, then whether the profile exists, then whether it is available.
        QCOMPARE(pairingFailureOf([&] { profiles->setLearning({0, true, true}, profileID(9)); }),
                 QStringLiteral("请选择小学一年级至六年级。"));
        QCOMPARE(pairingFailureOf([&] { profiles->setLearning({3, true, true}, profileID(9)); }),
                 QStringLiteral("孩子档案不存在。"));
        QCOMPARE(pairingFailureOf([&] { profiles->setLearning({3, true, true}, profileID(2)); }),
                 QStringLiteral("此档案目前未分配给本机。"));
        QCOMPARE(pairingFailureOf([&] { profiles->setAvatar(ChildAvatar::preset(ChildAvatar::Preset::cat), profileID(2)); }),
                 QStringLiteral("此档案目前未分配给本机。"));
        QCOMPARE(folder.read(), bytes);
        QCOMPARE(profiles->profiles().first(), unavailableProfile(2));
    }

    void photoAvatar()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        const ChildProfile child = profiles->create(QStringLiteral("小明"));
        // The source is large, not square and marked with EXIF orientation 6, so the import has to
        // scale it and make it square.
        folder.write(jpegWithOrientation(quadrantImage(4000, 3000), 6), QStringLiteral("picked.jpg"));
        const ChildAvatar photo = ChildAvatar::importingPhoto(QUrl::fromLocalFile(folder.filePath("picked.jpg")));
        profiles->setAvatar(photo, child.id);

        const ChildProfile reread = folder.open()->profiles().first();
        QCOMPARE(reread.avatar, photo);
        QCOMPARE(reread.displayAvatar(), photo);
        // The picture is stored inside profiles.json, so its size adds to every later write of the
        // list.
        QVERIFY(reread.avatar->photoData().size() <= 32768);
        QCOMPARE(QImage::fromData(reread.avatar->photoData(), "jpeg").size(), QSize(168, 168));
    }

    void restrictFollowsTheAssignments()
    {
        ProfileFolder folder;
        const ChildProfile independent = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        const ChildProfile first = linkedProfile(2, 1);
        const ChildProfile second = linkedProfile(3, 2);
        folder.writeProfiles({independent, first, second});
        const auto profiles = folder.open();
        // Reads the list anew at each call, so one lambda serves after every restrict.
        const auto availability = [&profiles] {
            QList<bool> available;
            for (const ChildProfile &profile : profiles->profiles())
                available.append(profile.available);
            return available;
        };

        // The first child's generation matches. The second is assigned at generation 3 while the
        // profile holds 2, so it becomes unavailable. The independent profile appears in no
        // assignment and stays available.
        profiles->restrict({assignmentFor(first, 1), assignmentFor(second, 3)});
        QCOMPARE(availability(), (QList<bool>{true, true, false}));
        // The first child still has the right generation, but its destination is another profile,
        // which is enough to withdraw it. The second matches again and returns, so restrict works
        // in both directions.
        profiles->restrict({assignmentFor(first, 1, profileID(77)), assignmentFor(second, 2)});
        QCOMPARE(availability(), (QList<bool>{true, false, true}));
        const ino_t inode = folder.profilesInode();
        // Repeating the same assignments changes nothing, and the file is not written again.
        profiles->restrict({assignmentFor(first, 1, profileID(77)), assignmentFor(second, 2)});
        QCOMPARE(folder.profilesInode(), inode);
        // An empty list withdraws both linked profiles, while the independent one stays.
        profiles->restrict({});
        QCOMPARE(availability(), (QList<bool>{true, false, false}));
        QCOMPARE(folder.open()->profiles(), profiles->profiles());
    }

    void storesAreOpenedOnceAndShared()
    {
        ProfileFolder folder;
        ChildProfile legacy = ChildProfile::make(profileID(1), QStringLiteral("原有训练档案"));
        legacy.legacyStore = true;
        ChildProfile restored = linkedProfile(2, 2);
        restored.legacyStore = true;
        // This name leads to the file that the legacy profile uses, so two profiles share one
        // database.
        restored.generationFile = QStringLiteral("training.sqlite");
        folder.writeProfiles({legacy, restored, ChildProfile::make(profileID(3), QStringLiteral("小红"))});
        const auto profiles = folder.open();

        const std::shared_ptr<TrainingStore> store = profiles->store(profileID(3));
        QCOMPARE(profiles->store(profileID(3)), store);
        QCOMPARE(store->queue().path(), folder.filePath("00000000-0000-4000-8000-000000000003.sqlite"));
        // Stores are shared by file, not by profile. Two separate stores on one database would
        // each work without knowing of the other.
        QCOMPARE(profiles->store(profileID(1)), profiles->store(profileID(2)));
        QVERIFY(profiles->store(profileID(1)) != store);
        QCOMPARE(pairingFailureOf([&] { profiles->store(profileID(9)); }), QStringLiteral("孩子档案不存在。"));
    }

    void failedOpeningIsNotCached()
    {
        ProfileFolder folder;
        const auto profiles = folder.open();
        const ChildProfile child = profiles->create(QStringLiteral("小明"));
        const QString file = child.databaseFileName();
        // The text is placed under the name that the child's store will open, so the opening meets
        // a file that is not a database.
        folder.write("this is not a database, only text long enough to fill a header of one hundred bytes......",
                     file);
        QVERIFY_THROWS_EXCEPTION(std::exception, profiles->store(child.id));
        QVERIFY(QFile::remove(folder.filePath(file)));
        // With the bad file gone the same call succeeds, so the failure was not remembered. The
        // successful store is then kept, as the next line shows.
        const std::shared_ptr<TrainingStore> store = profiles->store(child.id);
        QCOMPARE(profiles->store(child.id), store);
    }

    void confirmedWalletReachesNewAndCachedStores()
    {
        ProfileFolder folder;
        folder.writeProfiles({linkedProfile(2)});
        const auto profiles = folder.open();
        const ChildProfile &linked = profiles->profiles().first();
        const auto ledgerIDs = [](TrainingStore &store) {
            QStringList ids;
            for (const WalletEvent &event :
                 store.queue().read([](Database &database) { return WalletLedger::events(database); }))
                ids.append(event.id);
            return ids;
        };
        // The report carries generation 1 and grows between the two openings, like a wallet that
        // receives another entry while its store is in use.
        RewardReport confirmed;
        confirmed.generation = 1;
        confirmed.events = {ledgerEvent(QStringLiteral("parent_cmd:1"), WalletEvent::Kind::adjustment, 3,
                                        noonOfMarch(10), QStringLiteral("2024-03-10"))};

        const std::shared_ptr<TrainingStore> store = profiles->openStore(linked, confirmed);
        QCOMPARE(ledgerIDs(*store).first(), QStringLiteral("parent_cmd:1"));

        confirmed.events.append(ledgerEvent(QStringLiteral("parent_cmd:2"), WalletEvent::Kind::adjustment, 4,
                                            noonOfMarch(11), QStringLiteral("2024-03-11")));
        // The store comes from the cache, yet the longer report is still applied to it. If only
        // the first opening applied reports, the second entry would not arrive.
        QCOMPARE(profiles->openStore(linked, confirmed), store);
        QVERIFY(ledgerIDs(*store).contains(QStringLiteral("parent_cmd:2")));
        QCOMPARE(profiles->store(linked.id), store);
    }

    void onlyIndependentLedgersAreCheckedLocally()
    {
        ProfileFolder folder;
        // The block lets go of the profiles and their store before the database file is changed
        // directly.
        ChildProfile child = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        {
            folder.writeProfiles({child});
            const auto profiles = folder.open();
            profiles->store(child.id)->queue().write([](Database &database) {
                WalletLedger::grantLearningReward(QStringLiteral("typing_round:1"), WalletEvent::Kind::typing, 5,
                                                  Date::now(), std::nullopt, database);
            });
        }
        // Changes a stored reward from 5 to 50 stars without going through WalletLedger, so the
        // entry no longer agrees with what the ledger recorded. The data is a BLOB, hence the
        // casts to text for replace and back again.
        Database(folder.filePath(child.databaseFileName()))
            .execute(QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT), "
                                    "'\"stars\":5', '\"stars\":50') AS BLOB)"));

        // Independent: opening marks the wallet damaged instead of failing.
        const std::shared_ptr<TrainingStore> store = folder.open()->store(child.id);
        QVERIFY(store->queue().read([](Database &database) { return RewardState::isLocalWalletDamaged(database); }));

        // Linked: the same ledger fails the opening.
        QVERIFY(QFile::copy(folder.filePath(child.databaseFileName()), folder.filePath("linked.sqlite")));
        ChildProfile linked = linkedProfile(2);
        linked.generationFile = QStringLiteral("linked.sqlite");
        folder.writeProfiles({linked});
        QVERIFY_THROWS_EXCEPTION(WalletIntegrityFailure, folder.open()->store(linked.id));
    }

    void parentRecoversAnIndependentLedger()
    {
        ProfileFolder folder;
        ChildProfile child = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        folder.writeProfiles({child});
        const auto profiles = folder.open();
        const std::shared_ptr<TrainingStore> store = profiles->store(child.id);
        // The reward and its alteration happen in one write on an open store, so the damage
        // appears without opening the database again.
        store->queue().write([](Database &database) {
            WalletLedger::grantLearningReward(QStringLiteral("typing_round:1"), WalletEvent::Kind::typing, 5,
                                              Date::now(), std::nullopt, database);
            database.execute(QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT), "
                                            "'\"stars\":5', '\"stars\":50') AS BLOB)"));
        });
        QVERIFY(!store->isLocalWalletIntact());

        // Recovery works on the store that is already open: the pointer obtained earlier sees the
        // intact wallet at once.
        profiles->recoverLocalWallet(child.id);
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events =
            store->queue().read([](Database &database) { return WalletLedger::events(database); });
        // The original 5 stars are back, so recovery undoes the altered 50 and does not accept it
        // as the new value.
        QCOMPARE(events.first().stars, 5);
    }

    void recoveryIsOnlyForIndependentProfiles_data()
    {
        QTest::addColumn<QUuid>("id");
        QTest::addColumn<bool>("familyRequired");
        QTest::newRow("linked") << profileID(2) << false;
        QTest::newRow("unavailable") << profileID(3) << false;
        // Even an unknown profile gets the general recovery message, not the one about a missing
        // profile.
        QTest::newRow("unknown") << profileID(9) << false;
        // Profile 1 is independent and would qualify, but a list opened with a family required
        // refuses it.
        QTest::newRow("store requires a family") << profileID(1) << true;
    }

    void recoveryIsOnlyForIndependentProfiles()
    {
        QFETCH(QUuid, id);
        QFETCH(bool, familyRequired);
        ProfileFolder folder;
        folder.writeProfiles({ChildProfile::make(profileID(1), QStringLiteral("小明")), linkedProfile(2),
                              unavailableProfile(3)});
        const auto profiles = folder.open(familyRequired);
        QCOMPARE(pairingFailureOf([&] { profiles->recoverLocalWallet(id); }),
                 QStringLiteral("只能恢复这台电脑上的独立孩子账本。"));
    }

    void canStartLearning()
    {
        ProfileFolder folder;
        const ChildProfile independent = ChildProfile::make(profileID(1), QStringLiteral("小明"));
        // One profile for each case: independent, linked at generation 1, unavailable, and linked
        // at generation 0.
        folder.writeProfiles({independent, linkedProfile(2, 1), unavailableProfile(3), linkedProfile(4, 0)});
        const auto profiles = folder.open();

        QVERIFY(profiles->canStartLearning(profileID(1)));
        // The answer for an independent profile comes without creating its database, so asking has
        // no side effect on the folder.
        QVERIFY(!QFile::exists(folder.filePath(independent.databaseFileName())));
        QVERIFY(!profiles->canStartLearning(profileID(9)));
        QVERIFY(!profiles->canStartLearning(profileID(3)));
        QVERIFY(!profiles->canStartLearning(profileID(4)));
        // The family's rules have not reached the database yet.
        QVERIFY(!profiles->canStartLearning(profileID(2)));
        // For a linked profile the generation of the applied rules has to equal the profile's own:
        // 1 matches, while 2 below does not, although it is newer.
        applyFamilyRules(*profiles->store(profileID(2)), 1);
        QVERIFY(profiles->canStartLearning(profileID(2)));
        applyFamilyRules(*profiles->store(profileID(2)), 2);
        QVERIFY(!profiles->canStartLearning(profileID(2)));

        // The same file opened with a family required: the independent profile that could start
        // above no longer can.
        const auto familyOnly = folder.open(true);
        QVERIFY(!familyOnly->canStartLearning(profileID(1)));
    }

    void legacyCandidate()
    {
        ProfileFolder folder;
        ChildProfile linkedLegacy = linkedProfile(1);
        linkedLegacy.legacyStore = true;
        linkedLegacy.legacyScope = QStringLiteral("scope-1");
        ChildProfile legacy = ChildProfile::make(profileID(2), QStringLiteral("原有训练档案"));
        legacy.legacyStore = true;
        legacy.legacyScope = QStringLiteral("scope-1");
        // The linked profile comes first and has the same scope, so the test fails if the search
        // takes the first match without leaving out linked profiles.
        folder.writeProfiles({linkedLegacy, legacy});
        const auto profiles = folder.open();
        QCOMPARE(profiles->legacyCandidate(QStringLiteral("scope-1")), std::optional<QUuid>(profileID(2)));
        QCOMPARE(profiles->legacyCandidate(QStringLiteral("scope-2")), std::nullopt);
        // Without a scope there is no candidate, although an unlinked legacy profile exists.
        QCOMPARE(profiles->legacyCandidate(std::nullopt), std::nullopt);
    }
};

KIVORA_REGISTER_TEST(ChildProfilesTest)
#include "ChildProfilesTest.moc"
