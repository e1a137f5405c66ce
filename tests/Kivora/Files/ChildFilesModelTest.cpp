// The files page's model over a study-file service on real shelves: the child's family and
// local files as cards, search and tag filter, the empty states, the arrival line of files
// still travelling, and the page's add, remove and tag actions with their messages.
#include "Kivora/Files/ChildFilesModel.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/Kivora/Files/StudyFileSamples.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A linked child's page over a service in a temporary library.
struct FilesPage {
    // The order of these members matters. services() runs while `files` is being initialised and
    // reads `library`, the model holds a pointer to `files`, and the tester watches the model.
    // They are destroyed in reverse, so the model goes before its service and the folders go last.
    QTemporaryDir library;
    QTemporaryDir disk;
    ChildProfile child = ChildProfile::make(QUuid::createUuid(), QStringLiteral("小明"));
    MacFiles files{services()};
    // The lookup knows just the one child and answers nullopt for any other id.
    ChildFilesModel model{{&files, [this](const QUuid &id) { return id == child.id ? std::optional(child) : std::nullopt; },
                           nullptr},
                          nullptr};
    // Reports a breach of Qt's model rules, such as a wrong row count during a reset, as a failure
    // of the test that is running.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    FilesPage()
    {
        // Assigned after the service and the model are made. Their callbacks capture `this` and
        // read `child` when called, so from here on they return the linked profile.
        child.family = QUuid::createUuid();
        child.child = QUuid::createUuid();
    }

    MacFiles::Services services()
    {
        MacFiles::Services made;
        made.storedProfiles = [this]() -> std::optional<QList<ChildProfile>> { return QList<ChildProfile>{child}; };
        made.libraryRoot = library.path();
        return made;
    }

    QUrl diskFile(const QString &name, const QByteArray &bytes) const
    {
        return QUrl::fromLocalFile(writeBytes(disk.filePath(name), bytes));
    }

    void add(const QList<QUrl> &urls)
    {
        // Waits for the addition to finish, so tests can read rows and messages straight after
        // add().
        awaitCloud(model.addPickedFiles(urls));
    }

    /// Family files listed in the child's family shelf, with nothing on the shelf yet.
    QList<StudyFile> listFamilyFiles(const QList<qint64> &sizes)
    {
        // The index starts empty on each call, so saving it replaces the earlier list. The reload
        // test uses this to go from two files to one.
        FileIndex index;
        QList<StudyFile> made;
        for (const qint64 size : sizes) {
            // The count so far numbers the names from 0 and gives each file a date one later than
            // the one before.
            const StudyFile file{QUuid::createUuid(), QStringLiteral("家庭文件%1.mp4").arg(made.size()),
                                 QStringLiteral("public.mpeg-4"), size, Crypto::randomBytes(32), Date(100.0 + double(made.size())), {}};
            index.items.insert(file.id, file);
            made.append(file);
        }
        files.familyShelf(child)->saveIndex(index);
        // The index was saved directly to the shelf, so the service has to load it before the
        // model can show the files.
        files.load(child, true);
        return made;
    }

    QVariant role(int row, ChildFilesModel::Role role) const { return model.data(model.index(row), role); }

    // Finds a file by its id, so tests need not assume the order of the cards. Returns -1 if the
    // file is not shown, for example because a filter hides it.
    int rowOf(const StudyFile &file) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            // The model gives ids in upper case without braces, while QUuid writes lower case, so
            // the id is converted before comparing.
            if (role(row, ChildFilesModel::FileIdRole).toString() == file.id.toString(QUuid::WithoutBraces).toUpper())
                return row;
        }
        return -1;
    }
};

} // namespace

class ChildFilesModelTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyPageSaysWhoAddsFiles()
    {
        FilesPage page;
        page.model.setProfileId(page.child.id.toString());
        QCOMPARE(page.model.title(), QStringLiteral("文件库"));
        QCOMPARE(page.model.addTitle(), QStringLiteral("上传文件"));
        QCOMPARE(page.model.emptyTitle(), QStringLiteral("还没有学习资料"));
        QCOMPARE(page.model.emptySubtitle(), QStringLiteral("点击“上传文件”添加电脑上的学习资料。"));
        QCOMPARE(page.model.emptySymbol(), QStringLiteral("folder"));
        // Managing mode changes the texts at once; the profile does not have to be set again.
        page.model.setManaging(true);
        QCOMPARE(page.model.title(), QStringLiteral("学习文件"));
        QCOMPARE(page.model.addTitle(), QStringLiteral("添加文件…"));
        QCOMPARE(page.model.emptySubtitle(), QStringLiteral("为「小明」添加电脑上的学习资料。"));
    }

    void addedFilesAreSearchedAndFilteredByTag()
    {
        FilesPage page;
        page.model.setProfileId(page.child.id.toString());
        page.add({page.diskFile(QStringLiteral("ABC 讲义.txt"), "讲义"), page.diskFile(QStringLiteral("Résumé.txt"), "r")});
        QCOMPARE(page.model.rowCount(), 2);
        QVERIFY(page.model.fileError().isEmpty());

        // Letter case is ignored, so this finds "ABC 讲义.txt".
        page.model.setQuery(QStringLiteral("abc"));
        QCOMPARE(page.model.rowCount(), 1);
        // The query is not trimmed: the leading space has to match too, and neither name contains
        // it.
        page.model.setQuery(QStringLiteral(" abc"));
        QCOMPARE(page.model.rowCount(), 0);
        QCOMPARE(page.model.emptyTitle(), QStringLiteral("没有匹配的文件"));
        QCOMPARE(page.model.emptySymbol(), QStringLiteral("magnifyingglass"));
        // Accents are ignored as well: "resume" finds "Résumé.txt".
        page.model.setQuery(QStringLiteral("resume"));
        QCOMPARE(page.model.rowCount(), 1);
        page.model.setQuery({});

        // Either of the two files would do here; the id is kept because rows change with each
        // search and filter.
        const QString notes = page.role(page.rowOf(page.model.files().last()), ChildFilesModel::FileIdRole).toString();
        // Both separators split the text, the space is dropped and the repeated tag counts once.
        // Three entries become two tags, which come back in sorted order joined by a full-width
        // comma.
        QVERIFY(page.model.saveTags(notes, QStringLiteral("语文、 数学,语文")));
        QCOMPARE(page.model.tagTextOf(notes), QStringLiteral("数学，语文"));
        QCOMPARE(page.model.availableTags(), QStringList({"数学", "语文"}));
        // A tag is searched by the filter, never by the search field.
        page.model.setQuery(QStringLiteral("数学"));
        QCOMPARE(page.model.rowCount(), 0);
        page.model.setQuery({});
        page.model.setFilter(QStringLiteral("tag:数学"));
        QCOMPARE(page.model.rowCount(), 1);
        QVERIFY(page.role(0, ChildFilesModel::DetailRole).toString().endsWith(QStringLiteral(" · 数学 · 语文")));
        // This finds the other file, the one that was given no tags.
        page.model.setFilter(QStringLiteral("untagged"));
        QCOMPARE(page.model.rowCount(), 1);
        // Removing the last file's tag that the filter names brings back every file.
        page.model.setFilter(QStringLiteral("tag:数学"));
        QVERIFY(page.model.saveTags(notes, QString()));
        // No file has the tag any longer, so the filter is cleared. Kept, it would leave an empty
        // page that no listed tag explains.
        QCOMPARE(page.model.filter(), QString());
        QCOMPARE(page.model.rowCount(), 2);
    }

    void aFailedAdditionIsSummed()
    {
        FilesPage page;
        page.model.setProfileId(page.child.id.toString());
        // The second file was never written to the disk folder. Its failure must not stop the
        // first from being added, hence 1 of 2.
        page.add({page.diskFile(QStringLiteral("好.txt"), "ok"), QUrl::fromLocalFile(page.disk.filePath(QStringLiteral("没有.txt")))});
        // Just the start is compared, since the reason after the dot is not fixed by this test.
        QVERIFY(page.model.fileError().startsWith(QStringLiteral("已添加 1/2 份文件。\n没有.txt · ")));
        QVERIFY(!page.model.adding());
        page.model.clearFileError();
        QVERIFY(page.model.fileError().isEmpty());
    }

    void travellingFilesShowTheirArrival()
    {
        FilesPage page;
        page.model.setProfileId(page.child.id.toString());
        // One byte below the threshold, exactly on it and well above it. The middle file shows
        // that the threshold itself already belongs to the local network.
        const QList<StudyFile> family =
            page.listFamilyFiles({StudyFile::lanThreshold - 1, StudyFile::lanThreshold, StudyFile::lanThreshold + 2'000'000});
        QCOMPARE(page.model.rowCount(), 3);
        QCOMPARE(page.role(page.rowOf(family.at(0)), ChildFilesModel::ArrivalRole).toString(), QStringLiteral("等待 iCloud 下载"));
        QCOMPARE(page.role(page.rowOf(family.at(1)), ChildFilesModel::ArrivalRole).toString(), QStringLiteral("等待局域网传输"));
        QVERIFY(!page.role(page.rowOf(family.at(1)), ChildFilesModel::PresentRole).toBool());
        QCOMPARE(page.role(page.rowOf(family.at(1)), ChildFilesModel::SymbolRole).toString(), QStringLiteral("doc.text"));

        // Half of the large file has arrived through the upload.
        const StudyFile &large = family.at(2);
        const FileShelf shelf = *page.files.familyShelf(page.child);
        QVERIFY(QDir().mkpath(shelf.folder(large.id)));
        QFile receiving(shelf.receivingURL(large.id));
        QVERIFY(receiving.open(QIODevice::WriteOnly));
        // The file gets its length without any content being written. Progress is the received
        // length over the full size, so half the length gives 0.5 and the text "50%".
        QVERIFY(receiving.resize(large.size / 2));
        receiving.close();
        // The partial file was made without the service, which has to be told to look again. The
        // new progress may arrive later, so the next check waits for it.
        page.files.receiverChanged();
        QTRY_COMPARE(page.role(page.rowOf(large), ChildFilesModel::ProgressRole).toDouble(), 0.5);
        QCOMPARE(page.role(page.rowOf(large), ChildFilesModel::ArrivalRole).toString(), QStringLiteral("50%"));
    }

    // Reading the shelves again without a change keeps the cards (and what the pointer is on)
    // and only refreshes what they show.
    void aReloadThatChangesNothingKeepsTheCards()
    {
        FilesPage page;
        page.model.setProfileId(page.child.id.toString());
        page.listFamilyFiles({10, 20});
        QCOMPARE(page.model.rowCount(), 2);
        // The spies are attached after the first listing, so the reset that brought in the two
        // files is not counted.
        QSignalSpy resets(&page.model, &QAbstractItemModel::modelReset);
        QSignalSpy refreshed(&page.model, &QAbstractItemModel::dataChanged);
        page.files.load(page.child, true);
        QCOMPARE(resets.count(), 0);
        QVERIFY(refreshed.count() > 0);
        QCOMPARE(page.model.rowCount(), 2);

        // The new list holds one other file in place of the two. The cards really differ now, so a
        // reset is expected.
        page.listFamilyFiles({30});
        QVERIFY(resets.count() > 0);
        QCOMPARE(page.model.rowCount(), 1);
    }

    void aParentRemovesAFileAndItsPreviewCloses()
    {
        FilesPage page;
        page.model.setManaging(true);
        page.model.setProfileId(page.child.id.toString());
        page.add({page.diskFile(QStringLiteral("讲义.txt"), "讲义")});
        const QString id = page.role(0, ChildFilesModel::FileIdRole).toString();
        QVERIFY(page.role(0, ChildFilesModel::PresentRole).toBool());
        // The preview is opened on the file's own location, so that removing the file has a
        // preview to close.
        page.model.setPreview(page.role(0, ChildFilesModel::LocationRole).toString());
        // Asking for the texts removes nothing; the card goes only with removeConfirmed() below.
        QCOMPARE(page.model.removalTexts(id),
                 QStringList({"从「小明」的本机文件库移除？", "将移除《讲义.txt》在这台电脑上的档案副本，原始文件仍在原位置。",
                              "移除《讲义.txt》"}));
        page.model.removeConfirmed(id);
        QCOMPARE(page.model.rowCount(), 0);
        // The preview must not keep pointing at a copy that has been removed.
        QCOMPARE(page.model.preview(), QString());
        QVERIFY(page.model.fileError().isEmpty());
    }
};

KIVORA_REGISTER_TEST(ChildFilesModelTest)
#include "ChildFilesModelTest.moc"
