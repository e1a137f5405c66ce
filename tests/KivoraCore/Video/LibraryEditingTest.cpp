/*
 * Edits a video library in a real folder and checks what is stored, what is refused and which
 * files remain. Tests build a draft video, pass it to updateVideo and read the stored copy back by
 * id, because the library corrects or fills in fields that the draft lacks. Refusals are compared
 * as the text shown to the user, and signal spies count the index changes to show that an ignored
 * call writes nothing. The key and the temporary directory last for the whole run, while init
 * gives each test an empty library.
 */
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

// Cover files are named by their id in upper case without braces. QUuid writes lower case, so
// without toUpper the expected names would not match the folder's listing.
QString editingIdText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A draft without duration, tags or review. It is unknown to the library until updateVideo stores
// it, which several tests use to try calls on a video that is not there.
LibraryVideo webVideo(const QString &name, const QString &address = u"https://v.example/1"_qs)
{
    return LibraryVideo::make(QUuid::createUuid(), name, {}, LibraryWebPage::make(QUrl(address)), std::nullopt, false);
}

} // namespace

class LibraryEditingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_key = Crypto::randomBytes(32);
    // Replaced by init for every test and row, so no test may rely on videos or tags left by
    // another.
    std::unique_ptr<VideoLibrary> m_library;

    QString folder() const { return m_dir.filePath(QStringLiteral("library")); }
    VideoLibrary &library() { return *m_library; }
    /// The library's files besides "catalog" and "library.lock".
    QStringList videoFiles() const
    {
        // The catalogue and the lock file are taken out, which leaves the media and cover files
        // that each row of filesOnDisk accounts for by name.
        QStringList files = folderEntries(folder());
        files.removeAll(u"catalog"_qs);
        files.removeAll(u"library.lock"_qs);
        return files;
    }
    // Overwrites the same source file with new random bytes and stores it in the library folder.
    // Each call yields a separate vault file, which the "new source" row needs to tell old from
    // new.
    VaultMedia importFile(qint64 size = 700)
    {
        writeRandomFile(m_dir.filePath(QStringLiteral("import")), size);
        return VaultMedia::store(m_dir.filePath(QStringLiteral("import")), folder(), m_key);
    }
    // Returns a default video for an unknown id, so a check on a refused or removed video should
    // use the list's size instead.
    LibraryVideo stored(const QUuid &id) const
    {
        for (const LibraryVideo &video : m_library->videos()) {
            if (video.id == id)
                return video;
        }
        return {};
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The old library must be gone before its folder is deleted and a new one opens at the
        // same path.
        m_library.reset();
        QDir(folder()).removeRecursively();
        m_library = std::make_unique<VideoLibrary>(folder(), m_key);
    }

    void filesOnDisk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("import with a cover") << "import";
        QTest::newRow("new cover replaces the old") << "new cover";
        QTest::newRow("edit without a cover keeps it") << "rename";
        QTest::newRow("new vault file, old one left for the next opening") << "new source";
        QTest::newRow("removal") << "remove";
        QTest::newRow("failed save") << "failed save";
    }

    void filesOnDisk()
    {
        QFETCH(QString, change);
        const VaultMedia media = importFile();
        LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), u"小熊"_qs, {}, media, 10, false);
        library().updateVideo(video, false, QByteArray("cover one"));
        // The id comes from the stored copy: the library assigns it when it saves the cover, and
        // the draft's coverID remains empty.
        const QUuid firstCover = *stored(video.id).coverID;
        QStringList expected{media.fileName(), editingIdText(firstCover)};

        if (change == u"new cover") {
            // The new cover gets an id of its own and the old file is deleted at once, so the
            // folder again holds one media file and one cover.
            library().updateVideo(video, false, QByteArray("cover two"));
            const QUuid secondCover = *stored(video.id).coverID;
            QCOMPARE(library().cover(secondCover), QByteArray("cover two"));
            expected = {media.fileName(), editingIdText(secondCover)};
        } else if (change == u"rename") {
            video.name = u"大熊"_qs;
            // A made-up cover id in the draft must be ignored. If it were stored, the record would
            // point to a file that does not exist and the real cover would be orphaned.
            video.coverID = QUuid::createUuid();
            library().updateVideo(video, false);
            QCOMPARE(stored(video.id).coverID, firstCover);
        } else if (change == u"new source") {
            const VaultMedia second = importFile();
            video.source = second;
            library().updateVideo(video, false);
            // Three files are expected now: both media files and the first cover, which stays
            // because the edit passed none.
            expected.append(second.fileName());
        } else if (change == u"remove") {
            library().removeVideo(video.id);
            // Removing an id the library does not hold is accepted quietly.
            library().removeVideo(QUuid::createUuid());
            expected.clear();
        } else if (change == u"failed save") {
            // A directory takes the place of the catalogue file, so the next save cannot write it
            // and must throw.
            QVERIFY(QFile::remove(QDir(folder()).filePath(u"catalog"_qs)));
            QVERIFY(QDir(folder()).mkdir(u"catalog"_qs));
            // The second cover may reach the disk before the catalogue fails. Afterwards the
            // record must still name the first cover, and the file check below allows no leftover
            // from the second.
            QVERIFY_THROWS_EXCEPTION(std::exception, library().updateVideo(video, false, QByteArray("cover two")));
            QCOMPARE(stored(video.id).coverID, firstCover);
        }
        // File names come from random ids, so their order differs from run to run; the expected
        // list is sorted to match the listing.
        expected.sort();
        QCOMPARE(videoFiles(), expected);
    }

    void visibility_data()
    {
        using S = VideoReview::State;
        QTest::addColumn<std::optional<S>>("review");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("visibleToItsFamily");
        QTest::addColumn<bool>("visibleWithoutFamily");
        QTest::newRow("own, no review") << std::optional<S>() << false << false << false;
        QTest::newRow("own, pending") << std::optional(S::pending) << false << false << false;
        QTest::newRow("own, failed") << std::optional(S::failed) << false << false << false;
        QTest::newRow("own, checking") << std::optional(S::checking) << false << false << false;
        QTest::newRow("own, rejected") << std::optional(S::rejected) << false << false << false;
        QTest::newRow("own, clear") << std::optional(S::clear) << false << true << true;
        QTest::newRow("own, approved") << std::optional(S::approved) << false << true << true;
        // A shared video needs no review of its own, but its family must be the one asking. For
        // the library's own videos the family makes no difference: a clear or approved review
        // decides.
        QTest::newRow("family-shared") << std::optional<S>() << true << true << false;
    }

    void visibility()
    {
        QFETCH(std::optional<VideoReview::State>, review);
        QFETCH(bool, shared);
        QFETCH(bool, visibleToItsFamily);
        QFETCH(bool, visibleWithoutFamily);
        const QUuid family = QUuid::createUuid();
        LibraryVideo video = webVideo(u"x"_qs);
        if (review)
            video.localReview = VideoReview{QUuid::createUuid(), *review, {}};
        if (shared)
            video.sharedFamily = family;
        QCOMPARE(VideoLibrary::isVisible(video, family), visibleToItsFamily);
        QCOMPARE(VideoLibrary::isVisible(video, std::nullopt), visibleWithoutFamily);
        // A different family gets the same answer as no family at all, so a shared video does not
        // show after a switch to another family.
        QCOMPARE(VideoLibrary::isVisible(video, QUuid::createUuid()), visibleWithoutFamily);
    }

    void videoChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("failure");
        const double inf = std::numeric_limits<double>::infinity();
        // Both fields are wrong here; the expected text fixes that the name is checked before the
        // duration.
        QTest::newRow("blank name before bad duration") << "   " << std::optional(-1.0) << "请填写视频名称。";
        // The upper bound is exclusive: 2147483647 is refused, while 2147483646.5 in the next row
        // passes.
        QTest::newRow("2^31 - 1") << "a" << std::optional(2147483647.0) << "视频时长无效。";
        QTest::newRow("just below") << "a" << std::optional(2147483646.5) << "";
        QTest::newRow("zero") << "a" << std::optional(0.0) << "视频时长无效。";
        QTest::newRow("negative") << "a" << std::optional(-3.0) << "视频时长无效。";
        QTest::newRow("infinity") << "a" << std::optional(inf) << "视频时长无效。";
        // NaN compares false with everything, so a check written as "too small or too large" would
        // let it through.
        QTest::newRow("not a number") << "a" << std::optional(std::nan("")) << "视频时长无效。";
        QTest::newRow("no duration") << " a " << std::optional<double>() << "";
    }

    void videoChecks()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<double>, duration);
        QFETCH(QString, failure);
        LibraryVideo video = webVideo(name);
        // Set on the member directly, so that updateVideo is what judges the value.
        video.duration = duration;
        QCOMPARE(pairingFailureOf([&] { library().updateVideo(video, false); }), failure);
        // A refused video must not be in the list either; an accepted one is there once, with its
        // name trimmed.
        QCOMPARE(library().videos().size(), failure.isEmpty() ? 1 : 0);
        if (failure.isEmpty())
            QCOMPARE(stored(video.id).name, name.trimmed());
    }

    void familyVideosAreNotEditedHere()
    {
        LibraryVideo video = webVideo(u"x"_qs);
        video.sharedFamily = QUuid::createUuid();
        QCOMPARE(pairingFailureOf([&] { library().updateVideo(video, false); }), u"请在家庭视频库修改此视频。"_qs);
        QCOMPARE(library().videos().size(), 0);
    }

    void unknownTagIdsAreDropped()
    {
        library().addTag(u"动物"_qs);
        const QUuid tag = library().tags().first().id;
        LibraryVideo video = webVideo(u"x"_qs);
        // One known and one unknown tag id. The save succeeds and drops the unknown one, so a
        // stored video refers just to tags that exist.
        video.tagIDs = {tag, QUuid::createUuid()};
        library().updateVideo(video, false);
        QCOMPARE(stored(video.id).tagIDs, QSet<QUuid>{tag});
        QCOMPARE(library().tagNames(stored(video.id)), QStringList{u"动物"_qs});
    }

    void tags()
    {
        library().addTag(u" 动物 "_qs);
        library().addTag(u"自然"_qs);
        const QUuid animals = library().tags().at(0).id;
        QCOMPARE(library().tags().at(0).name, u"动物"_qs);
        QCOMPARE(pairingFailureOf([&] { library().addTag(u"自然"_qs); }), u"请填写不同的标签名称。"_qs);
        QCOMPARE(pairingFailureOf([&] { library().addTag(u"  "_qs); }), u"请填写不同的标签名称。"_qs);
        // Renaming must not take the name of another tag, but the next call shows that a tag may
        // be given the name it already has.
        QCOMPARE(pairingFailureOf([&] { library().addTag(u"自然"_qs, animals); }), u"请填写不同的标签名称。"_qs);
        library().addTag(u"动物"_qs, animals);
        // An id that no tag has does not fail: the name is added as a new tag at the end, which
        // brings the count to three.
        library().addTag(u"科学"_qs, QUuid::createUuid());
        QCOMPARE(library().tags().size(), 3);
        QVERIFY(library().tags().at(2).id != animals);

        // Created after the tags are added, so that it counts just the moves. A move past the
        // start and a move of an unknown tag must both emit nothing.
        QSignalSpy writes(&library(), &VideoLibrary::indexChanged);
        library().moveTag(animals, -1);
        library().moveTag(QUuid::createUuid(), 1);
        QCOMPARE(writes.size(), 0);
        library().moveTag(animals, 1);
        QCOMPARE(library().tags().at(1).id, animals);

        LibraryVideo video = webVideo(u"x"_qs);
        video.tagIDs = {animals};
        library().updateVideo(video, false);
        // Deleting a tag also takes its id out of the videos that carry it; otherwise they would
        // keep an id without a name.
        library().deleteTag(animals);
        QCOMPARE(library().tags().size(), 2);
        QVERIFY(stored(video.id).tagIDs.isEmpty());
    }

    void freeViewingStartsAReviewPerSource()
    {
        LibraryVideo video = webVideo(u"x"_qs);
        library().updateVideo(video, true);
        const VideoReview first = *stored(video.id).localReview;
        QCOMPARE(first.state, VideoReview::State::pending);
        video.name = u"y"_qs;
        library().updateVideo(video, true);
        // The draft carries no review, yet the stored one survives with its version because the
        // source is the same. A new name is no reason to review again.
        QCOMPARE(stored(video.id).localReview, first);
        video.source = LibraryWebPage::make(QUrl(u"https://v.example/2"_qs));
        library().updateVideo(video, true);
        // A new source needs a new version, so that a decision made about the old one can no
        // longer be applied.
        QVERIFY(stored(video.id).localReview->version != first.version);
        library().updateVideo(video, false);
        QVERIFY(!stored(video.id).localReview);
    }

    void reviewDecisions()
    {
        LibraryVideo video = webVideo(u"x"_qs);
        // The video has not been saved yet, so the lookup fails before the request itself is
        // looked at.
        QCOMPARE(pairingFailureOf([&] { library().updateReview(video.id, {}); }), u"此视频已变化，请重新打开。"_qs);
        library().updateVideo(video, true);
        const QUuid version = stored(video.id).localReview->version;
        // The request names a version other than the stored review's, as one made before a source
        // change would; it must not approve the current video.
        QCOMPARE(pairingFailureOf([&] {
                     library().updateReview(video.id, {QUuid::createUuid(), SharedCacheAction::approve, QUuid::createUuid()});
                 }),
                 u"视频版本已变化。"_qs);
        library().updateReview(video.id, {QUuid::createUuid(), SharedCacheAction::approve, version});
        QCOMPARE(stored(video.id).localReview->state, VideoReview::State::approved);
        QCOMPARE(library().visibleVideos(std::nullopt).size(), 1);
    }

    void sourceChangeDropsBookmarks()
    {
        const QUuid child = QUuid::createUuid();
        LibraryVideo video = webVideo(u"x"_qs);
        library().updateVideo(video, false);
        library().saveBookmark(child, video.id, VideoBookmark{30, false, std::nullopt});
        video.name = u"y"_qs;
        library().updateVideo(video, false);
        QCOMPARE(library().bookmark(child, video.id).seconds, 30.0);
        video.source = LibraryWebPage::make(QUrl(u"https://v.example/2"_qs));
        library().updateVideo(video, false);
        QCOMPARE(library().bookmark(child, video.id), VideoBookmark{});
        // The bookmark is gone, but the child's entry stays as an empty map, just as after a
        // family merge.
        QVERIFY(library().index().bookmarks.contains(child));
    }

    void bookmarks()
    {
        // Declared before the scoped clock, so it is destroyed after it and outlives its use as
        // the current clock.
        ManualClock clock;
        ScopedClock scoped(clock);
        // The offset turns a Unix time into the library's Date scale, so this moment reads as
        // Date(1000) below.
        clock.setWallTime(Date::unixEpochOffset + 1000);
        const QUuid child = QUuid::createUuid();
        LibraryVideo video = webVideo(u"x"_qs);
        library().updateVideo(video, false);
        QSignalSpy writes(&library(), &VideoLibrary::indexChanged);

        // A negative position, an infinite one and an unknown video are ignored without an error
        // or a signal.
        library().saveBookmark(child, video.id, VideoBookmark{-1, false, std::nullopt});
        library().saveBookmark(child, video.id, VideoBookmark{std::numeric_limits<double>::infinity(), false, std::nullopt});
        library().saveBookmark(child, QUuid::createUuid(), VideoBookmark{3, false, std::nullopt});
        QCOMPARE(writes.size(), 0);

        library().saveBookmark(child, video.id, VideoBookmark{12, false, Date(5)}, 90);
        // The caller's Date(5) is replaced by the clock's 1000: the library stamps the time
        // itself.
        QCOMPARE(library().bookmark(child, video.id), (VideoBookmark{12, false, Date(1000)}));
        QCOMPARE(stored(video.id).duration, 90.0);
        QVERIFY(stored(video.id).resumable);

        clock.setWallTime(Date::unixEpochOffset + 2000);
        // The position is unchanged, so updatedAt stays at 1000 although the clock says 2000. The
        // new duration of 95 is still stored; a repeat with nothing new, below, emits no signal.
        library().saveBookmark(child, video.id, VideoBookmark{12, false, std::nullopt}, 95);
        QCOMPARE(library().bookmark(child, video.id).updatedAt, Date(1000));
        QCOMPARE(stored(video.id).duration, 95.0);
        const qsizetype before = writes.size();
        library().saveBookmark(child, video.id, VideoBookmark{12, false, std::nullopt}, 95);
        QCOMPARE(writes.size(), before);
        // The flag alone counts as a change of the bookmark, so the time moves to 2000 even though
        // the position is still 12.
        library().saveBookmark(child, video.id, VideoBookmark{12, true, std::nullopt});
        QCOMPARE(library().bookmark(child, video.id).updatedAt, Date(2000));
        QCOMPARE(library().bookmarks(child).size(), 1);
    }

    void previewsFillOnlyWhatIsMissing()
    {
        LibraryVideo video = webVideo(u"x"_qs);
        QVERIFY(!library().savePreview(video, QByteArray("c"), 10));
        library().updateVideo(video, true);
        video = stored(video.id);
        QVERIFY(library().savePreview(video, QByteArray("first"), 10));
        const LibraryVideo filled = stored(video.id);
        QCOMPARE(filled.duration, 10.0);
        // Cover and duration are both filled by now, so a second preview is refused and the values
        // of the first stay.
        QVERIFY(!library().savePreview(filled, QByteArray("second"), 20));
        QCOMPARE(library().cover(*stored(video.id).coverID), QByteArray("first"));
        QCOMPARE(stored(video.id).duration, 10.0);
        LibraryVideo moved = filled;
        moved.source = LibraryWebPage::make(QUrl(u"https://v.example/9"_qs));
        QVERIFY(!library().savePreview(moved, QByteArray("c"), 10));
    }
};

KIVORA_REGISTER_TEST(LibraryEditingTest)
#include "LibraryEditingTest.moc"
