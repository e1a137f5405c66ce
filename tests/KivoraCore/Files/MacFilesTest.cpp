// This computer's study-file service on real shelves in a temporary folder: where the shelves
// lie, the sweep of removed files, the order of a profile's list, and the local operations
// (add, remove, tags) with their profile checks.
#include "KivoraCore/Files/MacFiles.h"
#include "KivoraCore/Files/StudyFileTypes.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Gives an id the form that the expected folder names and the keys of the tag file have: upper
// case, without braces. QUuid writes lower-case digits, so the comparisons below would fail
// without the conversion.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Opening for writing replaces an earlier file of the same name. The QFile closes when the
// function returns, so the bytes are flushed before the caller passes the path on.
QString writeChosenFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Turns a thrown exception into its text, so that a test can compare the sentence. An empty result
// means the call returned normally, which is why an expected QString() stands for success. What is
// not a std::exception passes through.
template <class Call>
QString serviceSentenceOf(Call &&call)
{
    try {
        call();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

/// A service over a temporary library whose stored profiles the test sets.
struct FilesHome {
    QTemporaryDir library;
    QTemporaryDir chosen;
    QList<ChildProfile> stored;
    // Must stay below library: members are built in declaration order, and services() reads the
    // library's path while this one is being built.
    MacFiles files;
    ChildProfile linked = makeProfile(true);
    ChildProfile unlinked = makeProfile(false);

    FilesHome() : files(services())
    {
        stored = {linked, unlinked};
    }

    // Can be called again to open a second service on the same folder and the same stored list.
    MacFiles::Services services()
    {
        MacFiles::Services made;
        // Reads the list anew at each call, so an edit to stored counts from the next check on. It
        // holds this, so the home must outlive every service made from it.
        made.storedProfiles = [this]() -> std::optional<QList<ChildProfile>> { return stored; };
        made.libraryRoot = library.filePath(QStringLiteral("FileLibrary"));
        return made;
    }

    // Only a profile in a family gets family, child and a generation. The random ids keep the two
    // profiles' folders apart.
    static ChildProfile makeProfile(bool inFamily)
    {
        ChildProfile profile = ChildProfile::make(QUuid::createUuid(), inFamily ? QStringLiteral("小明") : QStringLiteral("小红"));
        if (inFamily) {
            profile.family = QUuid::createUuid();
            profile.child = QUuid::createUuid();
            profile.generation = 3;
        }
        return profile;
    }

    // Adds through the service and finds the result by name, so a test should use a name once per
    // profile. If no listed file has exactly that name, a default StudyFile comes back.
    StudyFile add(const ChildProfile &profile, const QString &name, const QByteArray &bytes)
    {
        const QString path = writeChosenFile(chosen.path(), name, bytes);
        awaitCloud(files.addFile(path, profile));
        const QList<StudyFile> listed = files.files(profile);
        for (const StudyFile &file : listed) {
            if (file.name == name)
                return file;
        }
        return {};
    }
};

// Each test builds its own FilesHome, so no folder, id or stored profile passes from one test to
// another. A slot ending in _data supplies the rows for the slot of the same name.
class MacFilesTest : public QObject {
    Q_OBJECT

private slots:
    void shelvesLieWhereTheFamilyAndProfileSay()
    {
        FilesHome home;
        const QString root = home.files.libraryRoot();
        // Without a family the profile's own id takes the family's place, so the id appears twice
        // and the path keeps the same depth.
        QCOMPARE(home.files.localShelf(home.unlinked).root(),
                 root + "/Local/" + idText(home.unlinked.id) + "/" + idText(home.unlinked.id));
        QCOMPARE(home.files.localShelf(home.linked).root(),
                 root + "/Local/" + idText(*home.linked.family) + "/" + idText(home.linked.id));
        QCOMPARE(home.files.familyShelf(home.linked)->root(),
                 root + "/" + idText(*home.linked.family) + "/" + idText(*home.linked.child));
        QVERIFY(!home.files.familyShelf(home.unlinked));
        // Asking for the local shelf is enough to have its folder on disk; no file has been added
        // here.
        QVERIFY(QFileInfo(home.files.localShelf(home.unlinked).root()).isDir());
    }

    void addedFilesAreTypedIndexedAndListedNewestFirst()
    {
        FilesHome home;
        const StudyFile notes = home.add(home.unlinked, QStringLiteral("笔记.txt"), "第一课\n");
        // The name has no extension, so only the leading bytes can show that this is a PDF.
        const StudyFile sheet = home.add(home.unlinked, QStringLiteral("练习"), "%PDF-1.4\n%\xe2\xe3\n");
        QCOMPARE(notes.type, QStringLiteral("public.plain-text"));
        QCOMPARE(sheet.type, QStringLiteral("com.adobe.pdf"));
        QVERIFY(StudyFileTypes::conformsToPDF(sheet.type));
        QVERIFY(StudyFileTypes::conformsToText(notes.type));
        QVERIFY(StudyFileTypes::conformsToImage(QStringLiteral("public.png")));
        QVERIFY(!StudyFileTypes::conformsToImage(QStringLiteral("no.such.type")));

        const FileShelf shelf = home.files.localShelf(home.unlinked);
        // The index is read back from the shelf, which shows that both files were recorded on disk
        // and not only in the service's memory.
        QCOMPARE(shelf.loadIndex().items.size(), 2);
        QVERIFY(QFileInfo::exists(shelf.originalURL(sheet)));
        const QList<StudyFile> listed = home.files.files(home.unlinked);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().id, sheet.id);
    }

    void aProfileChangedDuringTheCopyKeepsNothing()
    {
        FilesHome home;
        const QString path = writeChosenFile(home.chosen.path(), QStringLiteral("a.txt"), "abc");
        // Counts the calls to storedProfiles. The first one sees generation 3, as in home.linked,
        // and each later one sees 4.
        int checks = 0;
        MacFiles::Services services = home.services();
        services.storedProfiles = [&]() -> std::optional<QList<ChildProfile>> {
            // A copy, so the raise does not add up in home.stored: every later check sees 4, not 5
            // or 6.
            QList<ChildProfile> now = home.stored;
            // The second check, after the copy, sees a raised generation.
            if (++checks > 1)
                now[0].generation += 1;
            return now;
        };
        MacFiles files(services);
        QCOMPARE(serviceSentenceOf([&] { awaitCloud(files.addFile(path, home.linked)); }),
                 QStringLiteral("孩子档案已变化，请重新选择。"));
        const QDir shelf(files.localShelf(home.linked).root());
        // The refused copy leaves neither a folder for the file nor an index on the shelf.
        QCOMPARE(shelf.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(files.localIndices().isEmpty());
    }

    // The numbers select the cases of the switch in the test; 4 reaches its default branch and is
    // the one change that must not be refused.
    void everyChangeChecksTheStoredProfile_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("unavailable") << 0;
        QTest::newRow("another family") << 1;
        QTest::newRow("new generation") << 2;
        QTest::newRow("gone") << 3;
        QTest::newRow("renamed: still the same") << 4;
    }

    void everyChangeChecksTheStoredProfile()
    {
        QFETCH(int, change);
        FilesHome home;
        // Added while the stored profile still matches, so that a refusal below can only come from
        // the change made after it.
        const StudyFile file = home.add(home.linked, QStringLiteral("a.txt"), "abc");
        // Refers to the stored copy of linked, the first in the list. Case 3 removes that element,
        // so the reference must not be used after the switch.
        ChildProfile &stored = home.stored[0];
        switch (change) {
        case 0: stored.available = false; break;
        case 1: stored.family = QUuid::createUuid(); break;
        case 2: stored.generation += 1; break;
        case 3: home.stored.removeFirst(); break;
        default: stored.name = QStringLiteral("小明明"); break;
        }
        const QString expected = change == 4 ? QString() : QStringLiteral("孩子档案已变化，请重新选择。");
        QCOMPARE(serviceSentenceOf([&] { home.files.setTags(QStringList{"数学"}, file, home.linked); }), expected);
        // Removal comes second because the renamed profile passes both checks, and setting tags
        // needs the file to be there still.
        QCOMPARE(serviceSentenceOf([&] { home.files.removeFile(file, home.linked); }), expected);
    }

    void tagsAreNormalisedStoredAndShownInsteadOfTheFilesOwn()
    {
        FilesHome home;
        const StudyFile file = home.add(home.unlinked, QStringLiteral("a.txt"), "abc");
        // Full-width and plain commas, the enumeration comma and the line break all separate tags.
        // The pieces are trimmed, the empty ones and the second 语文 are dropped, and 数学 comes first
        // although it was typed second.
        const QStringList edited = MacFiles::editedTags(QStringLiteral("语文， 数学,语文、\n  "));
        QCOMPARE(edited, QStringList({"数学", "语文"}));
        home.files.setTags(edited, file, home.unlinked);
        QCOMPARE(home.files.files(home.unlinked).first().tags, edited);

        const FileShelf shelf = home.files.localShelf(home.unlinked);
        const QJsonValue stored = Json::parse(AtomicFile::read(shelf.root() + "/tags.json"));
        // The file holds one flat array in which an id is followed by its list of tags, not an
        // object with the ids as keys.
        QCOMPARE(stored, QJsonValue(QJsonArray{idText(file.id), QJsonArray{"数学", "语文"}}));

        // An empty editor shows no tags, whatever the file carries; no list removes the entry.
        home.files.setTags(QStringList(), file, home.unlinked);
        QCOMPARE(MacFiles::readTags(shelf).value(file.id), QStringList());
        // Asked with contains, because value would give an empty list for a missing entry too.
        home.files.setTags(std::nullopt, file, home.unlinked);
        QVERIFY(!MacFiles::readTags(shelf).contains(file.id));
    }

    void anUnreadableTagFileIsAProblemAfterTheIndexIsLoaded()
    {
        FilesHome home;
        const StudyFile file = home.add(home.unlinked, QStringLiteral("a.txt"), "abc");
        const FileShelf shelf = home.files.localShelf(home.unlinked);
        // Spoils the tag file only after the add, so the index beside it is intact.
        AtomicFile::write(shelf.root() + "/tags.json", "{\"broken\"");
        // A new service on the same folder has nothing in memory and must read both files from
        // disk.
        MacFiles fresh(home.services());
        fresh.load(home.unlinked, false);
        QVERIFY(fresh.localIndices().value(home.unlinked.id).items.contains(file.id));
        QVERIFY(!fresh.problemText().isEmpty());
        // With the stored tags unreadable a change fails with a sentence instead of appearing to
        // succeed.
        QVERIFY(!serviceSentenceOf([&] { fresh.setTags(QStringList{"x"}, file, home.unlinked); }).isEmpty());
    }

    void removingALocalFileTwice()
    {
        FilesHome home;
        const StudyFile file = home.add(home.unlinked, QStringLiteral("a.txt"), "abc");
        home.files.setTags(QStringList{"数学"}, file, home.unlinked);
        const FileShelf shelf = home.files.localShelf(home.unlinked);
        // One removal takes away the file's folder, its tag entry and its place in the list; the
        // second then finds nothing and says so.
        home.files.removeFile(file, home.unlinked);
        QVERIFY(!QFileInfo::exists(shelf.folder(file.id)));
        QVERIFY(!MacFiles::readTags(shelf).contains(file.id));
        QVERIFY(home.files.files(home.unlinked).isEmpty());
        QCOMPARE(serviceSentenceOf([&] { home.files.removeFile(file, home.unlinked); }),
                 QStringLiteral("这份文件已不在当前档案中。"));
    }

    void aFamilyFileRemovedHereStaysRemovedAndCanBeRemovedAgain()
    {
        FilesHome home;
        const FileShelf family = *home.files.familyShelf(home.linked);
        const QString original = writeChosenFile(home.chosen.path(), QStringLiteral("讲义.txt"), "讲义");
        StudyFile shared = StudyFile::fromContents(original, QStringLiteral("讲义.txt"), QStringLiteral("public.plain-text"), {});
        FileIndex index;
        index.items.insert(shared.id, shared);
        // The family shelf is filled by hand through FileShelf, index first and then the contents,
        // with no transfer involved.
        family.saveIndex(index);
        family.promote(original, shared);
        // A local file added at the same instant comes after the family's.
        const StudyFile local = home.add(home.linked, QStringLiteral("本机.txt"), "本机");
        // Gives both files the same time, so the time cannot decide the order. Inserting under the
        // same id replaces the earlier entry, and load then makes the service take up the
        // rewritten index.
        shared.added = local.added;
        index.items.insert(shared.id, shared);
        family.saveIndex(index);
        home.files.load(home.linked, true);
        const QList<StudyFile> listed = home.files.files(home.linked);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().id, shared.id);

        home.files.removeFile(shared, home.linked);
        QVERIFY(family.loadIndex().removed.contains(shared.id));
        QVERIFY(!QFileInfo::exists(family.folder(shared.id)));
        // Unlike a second removal on the local shelf, this one must not throw: the id is already
        // among the removed ones. An exception would fail the test, and the local file must remain
        // listed.
        home.files.removeFile(shared, home.linked);
        QCOMPARE(home.files.files(home.linked).size(), 1);
    }

    void readingAnIndexSweepsFoldersOfRemovedFiles()
    {
        FilesHome home;
        const FileShelf shelf = home.files.localShelf(home.unlinked);
        const QUuid gone = QUuid::createUuid();
        // Builds the state of a half-finished removal: the index names the file as removed while
        // its folder still exists.
        QVERIFY(QDir().mkpath(shelf.folder(gone)));
        FileIndex index;
        index.removed.insert(gone);
        shelf.saveIndex(index);
        // Reading through the service does the sweeping, so the folder is gone afterwards while
        // the id stays in the removed set.
        QCOMPARE(home.files.readIndex(shelf).removed, QSet<QUuid>{gone});
        QVERIFY(!QFileInfo::exists(shelf.folder(gone)));
        QVERIFY(!home.files.problem());
    }

    void aResetKeepsTheLocalState()
    {
        FilesHome home;
        home.add(home.unlinked, QStringLiteral("a.txt"), "abc");
        home.files.receiverChanged();
        // The QTRY macros run the event loop while they wait, so the receiver's notice may take
        // effect after the call has returned.
        QTRY_COMPARE(home.files.revision(), 1);
        home.files.receiverFailed(QStringLiteral("端口被占用"));
        QTRY_COMPARE(home.files.problemText(), QStringLiteral("端口被占用"));
        home.files.reset();
        QVERIFY(!home.files.problem());
        // The reset clears the problem but neither sets the revision back to 0 nor forgets the
        // loaded index of the one profile used.
        QCOMPARE(home.files.revision(), 1);
        QCOMPARE(home.files.localIndices().size(), 1);
        QVERIFY(home.files.scope().isEmpty());
        QVERIFY(!home.files.running());
    }
};

} // namespace

// Stands in this file because the class is in an unnamed namespace. The moc output is included
// after it, since a Q_OBJECT class declared in a .cpp file needs its meta-object code in the same
// translation unit.
KIVORA_REGISTER_TEST(MacFilesTest)
#include "MacFilesTest.moc"
