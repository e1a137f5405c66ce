/*
 * Checks how the video library's folder behaves across openings: what is created, what survives,
 * what is removed and what is kept aside. A test typically fills a library, closes it, damages or
 * adds files, then opens the folder again and compares its entries with a listing taken earlier or
 * built by hand. The library object holds a lock for as long as it lives, so the inner blocks end
 * one object before the next opens on the same folder. Imports cut short are staged in forked
 * children, and the parent waits for the child to end before it judges what was left.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

// Expected word for word both from a second object in the same process and from one in a forked
// child.
const QString libraryBusy = QStringLiteral("视频库正由另一个 Kivora 进程使用。");

// Qt writes ids in lower case, while the library names its entries in upper case, so an id such as
// {ab12…} has to become AB12… before it can be compared with a folder listing.
QString storeIdText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

/// Runs `work` in a forked child and gives its exit code; the child never returns into the test.
int exitCodeOfChild(const std::function<int()> &work)
{
    // The child works on a copy of the parent's memory, so `work` can read what the test captured
    // by reference, but only the exit code gets back.
    const pid_t child = ::fork();
    // _exit skips exit handlers and static destructors, which would otherwise run a second time on
    // the child's copy of the test program.
    if (child == 0)
        ::_exit(work());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code; -1 lies outside the 0 to 255 a real code can
    // take, so it can't pass for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The library lives under data, which init removes. Plain sources and the second library folder
// lie beside it, so they never show up in the entry listings.
class VideoLibraryStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept for the object's lifetime, so that a library closed in a test can be opened again.
    // Tests that need an unreadable catalogue pass other random bytes instead.
    QByteArray m_key = Crypto::randomBytes(32);

    // Does not exist when a test starts: opening a library creates it, and a test that stores a
    // vault file before that has to make it first.
    QString folder() const { return m_dir.filePath(QStringLiteral("data/Kivora/VideoLibrary")); }
    QString path(const QString &name) const { return QDir(folder()).filePath(name); }

    /// A library holding one file video with a cover, and one web video; the file video.
    LibraryVideo fillLibrary(VideoLibrary &library)
    {
        writeRandomFile(m_dir.filePath(QStringLiteral("source")), 1000);
        // The vault file has to be written first, because the catalogue entry is built from the
        // media that store returns. Until updateVideo saves that entry, nothing refers to the
        // file.
        const VaultMedia media = VaultMedia::store(m_dir.filePath(QStringLiteral("source")), library.folder(), m_key);
        library.updateVideo(LibraryVideo::make(QUuid::createUuid(), u"小熊"_qs, {}, media, 10, false), false, QByteArray("cover"));
        library.updateVideo(LibraryVideo::make(QUuid::createUuid(), u"网页"_qs, {}, LibraryWebPage::make(QUrl(u"https://v.example/1"_qs)),
                                               std::nullopt, false),
                            false);
        // Read back from the library because the coverID is set when the cover is saved; tests
        // need it to find the cover's entry.
        return library.videos().first();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Runs before each data row too, so no row sees the files of the one before.
        QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
    }

    void opensAnEmptyFolder()
    {
        VideoLibrary library(folder(), m_key);
        // Owner only: 0700 gives the owner read, write and enter and the group and others nothing;
        // the lock file gets the same without the execute bit.
        QCOMPARE(fileModeOf(folder()), 0700u);
        QCOMPARE(fileModeOf(path("library.lock")), 0600u);
        QCOMPARE(library.index(), VideoLibrary::Index());
        // Opening alone writes no catalogue. A folder with just a lock is therefore a normal new
        // library, not one that lost its catalogue.
        QCOMPARE(folderEntries(folder()), QStringList{u"library.lock"_qs});
        QVERIFY(!library.keptAsideFolder());
    }

    void oneLibraryObjectAtATime()
    {
        {
            VideoLibrary first(folder(), m_key);
            QCOMPARE(pairingFailureOf([&] { VideoLibrary second(folder(), m_key); }), libraryBusy);
            // The code tells the outcomes apart: 0 is the expected refusal, 1 means the library
            // opened, 2 another message and 3 another exception. Catching everything here keeps an
            // exception from leaving the forked child by way of the test.
            const int childCode = exitCodeOfChild([&] {
                try {
                    VideoLibrary other(folder(), m_key);
                    return 1;
                } catch (const PairingFailure &failure) {
                    return failure.message() == libraryBusy ? 0 : 2;
                } catch (...) {
                    return 3;
                }
            });
            QCOMPARE(childCode, 0);
        }
        // Opens only if the lock went with the first object at the end of its block.
        VideoLibrary again(folder(), m_key);
        QCOMPARE(again.videos().size(), 0);
    }

    void catalogueReadsBackAfterReopening()
    {
        LibraryVideo video;
        VideoLibrary::Index saved;
        {
            VideoLibrary library(folder(), m_key);
            video = fillLibrary(library);
            // Puts something besides videos into the index, so that the comparison after reopening
            // covers bookmarks as well.
            library.saveBookmark(QUuid::createUuid(), video.id, VideoBookmark{5, false, std::nullopt});
            saved = library.index();
        }
        VideoLibrary reopened(folder(), m_key);
        QCOMPARE(reopened.index(), saved);
        QCOMPARE(reopened.cover(*video.coverID), QByteArray("cover"));
        // The web video adds no file of its own; it exists only in the catalogue.
        QCOMPARE(folderEntries(folder()).size(), 4); // lock, catalogue, vault file, cover
    }

    void aBadCatalogueFailsTheOpeningAndKeepsEveryFile_data()
    {
        QTest::addColumn<bool>("otherKey");
        QTest::newRow("sealed under another key") << true;
        QTest::newRow("one byte changed") << false;
    }

    void aBadCatalogueFailsTheOpeningAndKeepsEveryFile()
    {
        QFETCH(bool, otherKey);
        {
            VideoLibrary library(folder(), m_key);
            fillLibrary(library);
            // No catalogue entry names this file, so a successful opening would delete it. Finding
            // it afterwards shows that the clean-up does not run when the catalogue can't be
            // opened.
            writeRandomFile(path(storeIdText(QUuid::createUuid())), 10);
        }
        if (!otherKey) {
            QByteArray catalogue = fileBytes(path("catalog"));
            // Flips the lowest bit of one byte, for example 0x40 to 0x41, and leaves the length
            // alone, so the failure can only come from the content.
            catalogue[20] = char(catalogue[20] ^ 1);
            // Local to this block, so the file is flushed and closed before the library reads it.
            QFile file(path("catalog"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(catalogue) == catalogue.size());
        }
        const QStringList before = folderEntries(folder());
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError,
                                 VideoLibrary(folder(), otherKey ? Crypto::randomBytes(32) : m_key));
        QCOMPARE(folderEntries(folder()), before);
    }

    void openingRemovesUnreferencedEntries()
    {
        LibraryVideo video;
        const QString stray = storeIdText(QUuid::createUuid());
        // Left in lower case on purpose: an unreferenced id is removed in either spelling.
        const QString strayLower = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            VideoLibrary library(folder(), m_key);
            video = fillLibrary(library);
        }
        writeRandomFile(path(stray), 10);
        writeRandomFile(path(strayLower), 10);
        // Not an id, so the library must leave it where it is even though nothing refers to it.
        writeRandomFile(path("notes.txt"), 10);
        VideoLibrary library(folder(), m_key);
        QStringList expected{u"catalog"_qs, u"library.lock"_qs, u"notes.txt"_qs, video.vaultMedia()->fileName(),
                             storeIdText(*video.coverID)};
        // Lists compare position by position, so the expected names need the sorted order of the
        // listing.
        expected.sort();
        QCOMPARE(folderEntries(folder()), expected);
    }

    void filesBesideAMissingCatalogueAreKeptAside()
    {
        LibraryVideo video;
        {
            VideoLibrary library(folder(), m_key);
            video = fillLibrary(library);
        }
        // The vault file and the cover now have no catalogue to name them. Unlike a stray beside a
        // readable catalogue, they may be all that is left of the library, so they are moved and
        // not deleted.
        QVERIFY(QFile::remove(path("catalog")));
        VideoLibrary library(folder(), m_key);
        // The catalogue starts empty: the files are kept, but the entries, including the web
        // video, are gone.
        QCOMPARE(library.videos().size(), 0);
        QVERIFY(library.keptAsideFolder());
        QStringList kept{video.vaultMedia()->fileName(), storeIdText(*video.coverID)};
        kept.sort();
        QCOMPARE(folderEntries(*library.keptAsideFolder()), kept);
        QCOMPARE(fileModeOf(*library.keptAsideFolder()), 0700u);
    }

    // Beside a missing catalogue only what opens whole is kept aside: the file an import cut
    // short left behind (before the library's first catalogue) goes, at the first opening.
    void onlyWholeFilesBesideAMissingCatalogueAreKeptAside_data()
    {
        QTest::addColumn<QString>("damage");
        // Speaks of the vault file only; the cover is whole in every row and is kept each time.
        QTest::addColumn<bool>("kept");
        QTest::newRow("whole vault file") << QString() << true;
        QTest::newRow("cut in its last box") << QStringLiteral("last box") << false;
        QTest::newRow("cut inside its first box") << QStringLiteral("first box") << false;
        QTest::newRow("empty") << QStringLiteral("empty") << false;
        QTest::newRow("sealed for another id") << QStringLiteral("renamed") << false;
    }
    void onlyWholeFilesBesideAMissingCatalogueAreKeptAside()
    {
        QFETCH(QString, damage);
        QFETCH(bool, kept);
        // No library has opened this folder yet, so the test creates it before storing into it.
        QDir().mkpath(folder());
        // One chunk and 1000 bytes make two boxes. Taking 10 bytes off the end then spoils the
        // second and leaves the first whole, which shows that opening the first box is not enough
        // to be kept.
        writeRandomFile(m_dir.filePath(QStringLiteral("source")), int(VaultMedia::vaultChunkLength) + 1000);
        VaultMedia media = VaultMedia::store(m_dir.filePath(QStringLiteral("source")), folder(), m_key);
        QFile vault(path(media.fileName()));
        if (damage == QLatin1String("last box"))
            QVERIFY(vault.resize(vault.size() - 10));
        else if (damage == QLatin1String("first box"))
            QVERIFY(vault.resize(1000));
        else if (damage == QLatin1String("empty"))
            QVERIFY(vault.resize(0));
        else if (damage == QLatin1String("renamed")) {
            // Changed before the rename so that fileName() gives the new name here and in the
            // checks below. The bytes stay sealed for the old id.
            media.id = QUuid::createUuid();
            QVERIFY(vault.rename(path(media.fileName())));
        }
        const QUuid coverID = QUuid::createUuid();
        {
            // writeSealed needs a library object, but opening one on the tested folder would
            // already run the sorting this test is about. One on another folder can write to the
            // path it is given.
            VideoLibrary sealing(m_dir.filePath(QStringLiteral("other")), m_key);
            sealing.writeSealed("cover", path(storeIdText(coverID)), VideoLibrary::coverPurpose(coverID));
        }

        // Optional so that the test can end the object, and with it the lock, before it opens the
        // folder a second time.
        std::optional<VideoLibrary> library;
        library.emplace(folder(), m_key);
        QVERIFY(library->keptAsideFolder());
        QStringList expected{storeIdText(coverID)};
        if (kept)
            expected.append(media.fileName());
        expected.sort();
        QCOMPARE(folderEntries(*library->keptAsideFolder()), expected);
        // Holds in every row: a whole file has moved to the kept-aside folder, a damaged one is
        // deleted.
        QVERIFY(!QFileInfo::exists(path(media.fileName())));
        // The notice counts only what was kept, 2 for the whole vault file and 1 in the other
        // rows, and gives the folder's name without its path.
        QCOMPARE(library->openingNotice().value_or(QString()),
                 QStringLiteral("视频库的目录不见了，找到的 %1 个视频文件和封面已另行保存在“%2”，视频库从空目录开始。"
                                "请家长检查后重新添加视频。")
                     .arg(expected.size())
                     .arg(QFileInfo(*library->keptAsideFolder()).fileName()));

        // Nothing is left to keep at the next opening.
        library.reset();
        library.emplace(folder(), m_key);
        QVERIFY(!library->keptAsideFolder());
        QVERIFY(!library->openingNotice());
    }

    void onlyAHalfWrittenFileOfAFirstImportIsRemovedWithoutAKeptAsideFolder()
    {
        QDir().mkpath(folder());
        writeRandomFile(m_dir.filePath(QStringLiteral("source")), 5000);
        const VaultMedia media = VaultMedia::store(m_dir.filePath(QStringLiteral("source")), folder(), m_key);
        // Cuts the only file there is. With no whole cover beside it nothing is worth keeping, so
        // neither a folder nor a notice may appear.
        QVERIFY(QFile(path(media.fileName())).resize(100));
        VideoLibrary library(folder(), m_key);
        QVERIFY(!library.keptAsideFolder());
        QVERIFY(!library.openingNotice());
        QCOMPARE(folderEntries(folder()), QStringList{u"library.lock"_qs});
    }

    // An import ended while it writes its vault file, at a moment the file holds whole boxes
    // only: the file size limit kills the writer (SIGXFSZ) as it begins the next box. A prefix
    // of whole boxes opens whole; still the next opening removes it and keeps nothing aside,
    // before the library's first catalogue as after it.
    void anImportCutAtABoxBoundaryLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("firstImport");
        QTest::newRow("first import, after one box") << 1 << true;
        QTest::newRow("first import, after three boxes") << 3 << true;
        QTest::newRow("a later import, after two boxes") << 2 << false;
    }
    void anImportCutAtABoxBoundaryLeavesNothingBehind()
    {
        QFETCH(int, boxes);
        QFETCH(bool, firstImport);
        {
            VideoLibrary library(folder(), m_key);
            if (!firstImport)
                fillLibrary(library);
        }
        // Just the lock for a first import; for a later one also the catalogue, the vault file and
        // the cover.
        const QStringList settled = folderEntries(folder());
        const QString source = m_dir.filePath(QStringLiteral("source"));
        // Four chunks and 1000 bytes make five boxes, so even the cut after three leaves the
        // writer more to write.
        writeRandomFile(source, int(4 * VaultMedia::vaultChunkLength + 1000));
        // Each full box takes a chunk plus its overhead on disk, and this product is exactly where
        // box number `boxes` ends.
        const qint64 cut = boxes * (VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead);
        const pid_t child = ::fork();
        if (child == 0) {
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Lowers only the soft limit; the hard limit keeps the value just read.
            limit.rlim_cur = rlim_t(cut);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The default action of SIGXFSZ also dumps core, and a zero limit prevents that file.
            const struct rlimit noCore {};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // Signal settings are inherited over fork. Were the signal ignored, the write would
            // return an error and the child would not die at the boundary.
            std::signal(SIGXFSZ, SIG_DFL);
            VaultMedia::store(source, folder(), m_key);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Fails if store ran to its end, since the child would then have exited with 0.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        QStringList left = folderEntries(folder());
        for (const QString &entry : settled)
            left.removeOne(entry);
        QCOMPARE(left.size(), 1);
        // Confirms the staging: the one new file ends exactly on a box boundary, so the opening
        // below can't recognise it by a broken last box.
        QCOMPARE(QFileInfo(path(left.first())).size(), cut);

        VideoLibrary library(folder(), m_key);
        QVERIFY(!library.keptAsideFolder());
        QVERIFY(!library.openingNotice());
        QCOMPARE(folderEntries(folder()), settled);
    }

    void aFailedSaveChangesNothing()
    {
        VideoLibrary library(folder(), m_key);
        library.addTag(u"动物"_qs);
        const VideoLibrary::Index before = library.index();
        QVERIFY(QFile::remove(path("catalog")));
        // A directory under the catalogue's name makes the save fail, and does so even for a user
        // whom file permissions don't stop.
        QVERIFY(QDir().mkdir(path("catalog")));
        // Attached after the first tag was saved, so it counts only signals from the failing call.
        QSignalSpy changes(&library, &VideoLibrary::indexChanged);
        QVERIFY_THROWS_EXCEPTION(std::exception, library.addTag(u"自然"_qs));
        // The index in memory may change only once the catalogue is on disk; otherwise the library
        // would show a tag that is gone at the next opening.
        QCOMPARE(library.index(), before);
        QCOMPARE(changes.size(), 0);
    }

    void coversAreBoundToTheirId()
    {
        VideoLibrary library(folder(), m_key);
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        library.writeSealed("picture", library.entryPath(a), VideoLibrary::coverPurpose(a));
        QCOMPARE(library.cover(a), QByteArray("picture"));
        // The same sealed bytes under another name. The key still fits, but the purpose is made
        // from the id, so b's purpose can't open what was sealed for a.
        QVERIFY(QFile::copy(library.entryPath(a), library.entryPath(b)));
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, library.cover(b));
        // An id without a file is accepted: removing it must not throw.
        library.removeFile(QUuid::createUuid());
        library.removeFile(a);
        QVERIFY(!QFile::exists(library.entryPath(a)));
    }

    void uncachedVideosLeaveOutCachedOnes()
    {
        VideoLibrary library(folder(), m_key);
        VideoLibrary::Index index;
        const auto web = [](const QString &name) {
            return LibraryVideo::make(QUuid::createUuid(), name, {}, LibraryWebPage{}, std::nullopt, false);
        };
        LibraryVideo shared = web(u"shared"_qs);
        shared.sharedFamily = QUuid::createUuid();
        LibraryVideo reviewed = web(u"reviewed"_qs);
        reviewed.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
        // Of the four, only a and b have neither a sharedFamily nor a localReview, and they must
        // come back in index order.
        index.videos = {web(u"a"_qs), shared, reviewed, web(u"b"_qs)};
        library.save(index);
        const QList<LibraryVideo> own = library.uncachedVideos();
        QCOMPARE(own.size(), 2);
        QCOMPARE(own[0].name, u"a"_qs);
        QCOMPARE(own[1].name, u"b"_qs);
    }

    void killedWhileSealingLeavesNothingBehind()
    {
        const QString big = m_dir.filePath(QStringLiteral("big"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One random MiB written 512 times gives 512 MiB, long enough to seal that the parent
            // can see the new file and kill the child while it is still writing.
            const QByteArray block = Crypto::randomBytes(1 << 20);
            for (int i = 0; i < 512; ++i)
                QCOMPARE(file.write(block), block.size());
        }
        QStringList settled;
        {
            VideoLibrary library(folder(), m_key);
            fillLibrary(library);
            settled = folderEntries(folder());
        }
        const pid_t child = ::fork();
        if (child == 0) {
            VaultMedia::store(big, folder(), m_key);
            ::_exit(0);
        }
        // Polls until the child's file appears; killing earlier could leave nothing to clean up.
        QTRY_VERIFY_WITH_TIMEOUT(folderEntries(folder()).size() > settled.size(), 30000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that had finished before the kill would show a normal exit here, so this proves
        // the writing was interrupted.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(folderEntries(folder()).size(), settled.size() + 1);

        VideoLibrary library(folder(), m_key);
        QCOMPARE(folderEntries(folder()), settled);
        // The catalogue was not touched by the killed import, so both earlier videos are still
        // listed.
        QCOMPARE(library.videos().size(), 2);
    }
};

KIVORA_REGISTER_TEST(VideoLibraryStoreTest)
#include "VideoLibraryStoreTest.moc"
