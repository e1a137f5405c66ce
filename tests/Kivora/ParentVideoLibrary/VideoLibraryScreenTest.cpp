/*
 * Checks what the parents' screen shows and does, using library and cache folders on disk,
 * preference files and video files made for the test. Catalogue tests save a whole index, build a
 * screen over it and compare the rows with the expected names in order. Notice tests close and
 * reopen the library, the cache store and the preferences to act out program starts, since what
 * the parent has dismissed must survive them. Import tests wait for the finishing signal and then
 * compare the files left in the library folder with the catalogue.
 */
#include "KivoraCore/Video/VideoClock.h"
#include "Kivora/ParentVideoLibrary/VideoLibraryScreen.h"
#include "Kivora/ParentVideoLibrary/KeptAsideNotice.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "tests/KivoraCore/Video/ProgramVideoLibrary.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraCore/VideoCache/CacheSetAsideNotice.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kivora;
using namespace kivora::test;

namespace {

// Two different ids, so that videos shared by the linked family can be told from those of another
// one.
const QUuid ourFamily = QUuid::createUuid();
const QUuid otherFamily = QUuid::createUuid();

VideoReview reviewIn(VideoReview::State state)
{
    VideoReview review;
    // Every review gets a version of its own, so no two reviews in a test can be taken for the
    // same one.
    review.version = QUuid::createUuid();
    review.state = state;
    return review;
}

// Until a test gives it a local review or a shared family, such a video belongs to the reward
// section. It has a web page as its source and a length of 60 seconds.
LibraryVideo catalogueVideo(const QString &name, const QSet<QUuid> &tags = {})
{
    return LibraryVideo::make(QUuid::createUuid(), name, tags,
                              LibraryWebPage::make(QUrl(QStringLiteral("https://v.example/") + name)), 60, true);
}

QStringList names(const QList<LibraryVideo> &videos)
{
    QStringList names;
    for (const LibraryVideo &video : videos)
        names << video.name;
    return names;
}

// Keeps the order of the rows, so a comparison checks the order too. A row without the key gives
// an empty text, just like a row whose value is empty.
QStringList rowTexts(const VideoLibraryScreen &screen, const QString &key)
{
    QStringList texts;
    for (const QVariant &row : screen.rows())
        texts << row.toMap().value(key).toString();
    return texts;
}

// The complete sentence for one cache item. It is the whole notice when nothing else was set
// aside, and the last line when the library has a message as well.
const QString unreadPausedShares =
    QStringLiteral("缓存中的“paused-shares”无法读取，已移到“Set aside”：内容已损坏，或不是用这台电脑的密钥保存的。");

/// A "paused-shares" in `cacheFolder` sealed under a key that has since been replaced.
void writeForeignPausedShares(const QString &cacheFolder)
{
    // The key is random and not kept anywhere, so a store opened with the owner's key cannot read
    // this file and has to set it aside.
    CacheSealedFile::writeAtomically(QDir(cacheFolder).filePath(QStringLiteral("paused-shares")), QJsonArray{},
                                     Crypto::randomBytes(32), std::nullopt);
}

/// The cache's services as the program fills them for the notice: what an opening sets
/// aside is kept in `settings`.
VideoCacheServices noticeKeeping(UserDefaults &settings)
{
    VideoCacheServices services;
    // Each item reported by the opening is written into the preferences. A screen built on the
    // same preferences file finds it there, even at a later start when the store itself reports
    // nothing.
    services.itemSetAside = [&settings](const CacheSetAsideItem &item) { CacheSetAsideNotice(settings).keep(item); };
    return services;
}

} // namespace

// The parents' library screen over a real library folder: sections, search and tags, the
// rows, the enciphered import of files made with ffmpeg, and deletion.
class VideoLibraryScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;
    // The two tags are saved in this order, which makes the animal tag filter index 1 and the song
    // tag filter index 2.
    LibraryTag m_animals{QUuid::createUuid(), QStringLiteral("动物")};
    LibraryTag m_songs{QUuid::createUuid(), QStringLiteral("儿歌")};

    VideoLibrary &library() { return *m_owner->opened; }
    /// A catalogue of every kind of video, with the cache's reviews of the shared ones.
    void fillCatalogue()
    {
        QList<LibraryVideo> videos{catalogueVideo(QStringLiteral("Reward one"), {m_animals.id}),
                                   catalogueVideo(QStringLiteral("Free pending")),
                                   catalogueVideo(QStringLiteral("Free approved")),
                                   catalogueVideo(QStringLiteral("Family clear")),
                                   catalogueVideo(QStringLiteral("Family pending")),
                                   catalogueVideo(QStringLiteral("Other family"))};
        // Position 0 stays a reward video, 1 and 2 become free videos through their local reviews,
        // and 3 to 5 become shared ones below.
        videos[1].localReview = reviewIn(VideoReview::State::pending);
        videos[2].localReview = reviewIn(VideoReview::State::approved);
        // Positions 3 and 4 go to the linked family and position 5 to the other, so the last video
        // must not appear in any section's expected list.
        for (int shared = 3; shared < 6; ++shared)
            videos[shared].sharedFamily = shared == 5 ? otherFamily : ourFamily;
        // The shared videos carry no local review; their states exist only in this cache. Taking
        // the cache away therefore removes them from the review section.
        m_owner->reviewCache = std::make_unique<ReviewOnlyCache>();
        m_owner->reviewCache->reviews.insert(videos[3].id, reviewIn(VideoReview::State::clear));
        m_owner->reviewCache->reviews.insert(videos[4].id, reviewIn(VideoReview::State::pending));
        m_owner->reviewCache->reviews.insert(videos[5].id, reviewIn(VideoReview::State::pending));
        library().save(VideoLibrary::Index{{m_animals, m_songs}, videos, {}});
    }
    /// `count` H.264 clips and one file of random bytes named like a movie, in that order.
    QList<QUrl> madeFiles(const QStringList &clipNames, const QString &brokenName = {})
    {
        QList<QUrl> files;
        for (const QString &name : clipNames) {
            const QString path = m_owner->dir.filePath(name);
            // A clip that cannot be made empties the whole result, which the callers notice by
            // comparing the number of files first.
            if (!makeMovingVideo(path, QStringLiteral("320x240"), 2))
                return {};
            files << QUrl::fromLocalFile(path);
        }
        if (!brokenName.isEmpty()) {
            writeRandomFile(m_owner->dir.filePath(brokenName), 200'000);
            // The broken file goes in at position 1, so with two clips it lies between them and
            // shows that an import goes on after a failure. At least one clip is needed for that
            // position to exist.
            files.insert(1, QUrl::fromLocalFile(m_owner->dir.filePath(brokenName)));
        }
        return files;
    }

private slots:
    void init() { m_owner = std::make_unique<TestLibraryOwner>(); }
    void cleanup() { m_owner.reset(); }

    // An older catalogue put back into the program's library folder: the parent is told.
    void anOlderCatalogueIsNamedForTheParent()
    {
        ProgramVideoLibrary program;
        VideoLibrary &library = program.open();
        program.addVideos(library);
        program.copyAside();
        // This change makes the catalogue newer than the copy put aside just before. Without it
        // the copy would still be current and putting it back would not be noticed.
        library.removeVideo(library.videos().first().id);
        // The library is closed before its files are exchanged, since the age of the catalogue is
        // judged at the next opening.
        program.close();
        program.putBack();
        VideoLibraryScreen screen(program.openOwner());
        QVERIFY(screen.available());
        // The library can be used, but it has started again from an empty catalogue.
        QVERIFY(screen.rows().isEmpty());
        QVERIFY2(screen.keptAsideNotice().startsWith(QStringLiteral("视频库目录比这台电脑记录的版本旧，可能是从旧的副本放回的。"
                                                                    "已将它和视频文件另行保存，视频库从空目录开始，请家长重新添加视频。\n"
                                                                    "另存的视频文件在“")),
                 qPrintable(screen.keptAsideNotice()));
    }

    // Files found beside a missing catalogue and cache items that did not read are set aside
    // at opening: the parent hears of both in the section, in Chinese.
    void whatTheOpeningsSetAsideIsNamedForTheParent()
    {
        // Setting aside happens while a library opens, so the one from init() is closed, a vault
        // file is put into its folder without a catalogue entry, and the library is then opened
        // anew.
        m_owner->opened.reset();
        writeRandomFile(m_owner->dir.filePath(QStringLiteral("source")), 1000);
        const VaultMedia media = VaultMedia::store(m_owner->dir.filePath(QStringLiteral("source")), m_owner->folder(),
                                                   m_owner->key);
        m_owner->opened = std::make_shared<VideoLibrary>(m_owner->folder(), m_owner->key);
        QVERIFY(m_owner->opened->keptAsideFolder());
        const QString cacheFolder = m_owner->dir.filePath(QStringLiteral("VideoCache"));
        QVERIFY(QDir().mkpath(cacheFolder));
        // Sealed under a key that has since been replaced.
        writeForeignPausedShares(cacheFolder);
        UserDefaults settings(m_owner->dir.filePath(QStringLiteral("preferences.json")));
        m_owner->store = std::make_unique<VideoCacheStore>(cacheFolder, m_owner->key, noticeKeeping(settings));

        VideoLibraryScreen screen(*m_owner, settings);
        // The sentence about the lost catalogue names only the last part of the path; the advice
        // after it introduces the location separately.
        const QString keptAside = QFileInfo(*m_owner->opened->keptAsideFolder()).fileName();
        QVERIFY2(screen.keptAsideNotice().startsWith(
                     QStringLiteral("视频库的目录不见了，找到的 1 个视频文件和封面已另行保存在“%1”，视频库从空目录开始。"
                                    "请家长检查后重新添加视频。\n另存的视频文件在“")
                         .arg(keptAside)),
                 qPrintable(screen.keptAsideNotice()));
        // The library's message comes first and the cache's sentence follows on a line of its own.
        QVERIFY2(screen.keptAsideNotice().endsWith(u'\n' + unreadPausedShares), qPrintable(screen.keptAsideNotice()));
        // The video file was moved into the kept folder under its own name, not deleted.
        QVERIFY(QFileInfo::exists(QDir(*m_owner->opened->keptAsideFolder()).filePath(media.fileName())));
    }

    // What the cache set aside is told at every start, though the next opening finds nothing
    // new, until the parent dismisses the notice; an item set aside later brings it back,
    // and an item the parent removed from "Set aside" is no longer told of.
    void aCacheItemSetAsideIsNoticedUntilTheParentDismissesIt()
    {
        const QString cacheFolder = m_owner->dir.filePath(QStringLiteral("VideoCache"));
        QVERIFY(QDir().mkpath(cacheFolder));
        writeForeignPausedShares(cacheFolder);
        const QString settingsFile = m_owner->dir.filePath(QStringLiteral("preferences.json"));
        const auto start = [&](UserDefaults &settings) {
            // The assignment alone would build the new store before destroying the old one, and
            // both would then have the cache folder open. Releasing the old one first acts out a
            // real restart.
            m_owner->store.reset();
            m_owner->store = std::make_unique<VideoCacheStore>(cacheFolder, m_owner->key, noticeKeeping(settings));
            return std::make_unique<VideoLibraryScreen>(*m_owner, settings);
        };
        // The first round finds the unreadable file and sets it aside. The second finds nothing
        // new, so its notice can only come from the preferences file, which is opened afresh in
        // each round.
        for (const bool setAsideNow : {true, false}) {
            UserDefaults settings(settingsFile);
            const std::unique_ptr<VideoLibraryScreen> screen = start(settings);
            QCOMPARE(m_owner->store->setAside().isEmpty(), !setAsideNow);
            QCOMPARE(screen->keptAsideNotice(), unreadPausedShares);
        }
        {
            UserDefaults settings(settingsFile);
            const std::unique_ptr<VideoLibraryScreen> screen = start(settings);
            // Connected after the screen is built, so the count holds only the change caused by
            // the dismissal.
            QSignalSpy changed(screen.get(), &VideoLibraryScreen::keptAsideNoticeChanged);
            screen->dismissKeptAsideNotice();
            QCOMPARE(changed.count(), 1);
            QCOMPARE(screen->keptAsideNotice(), QString());
        }
        {
            UserDefaults settings(settingsFile);
            QCOMPARE(start(settings)->keptAsideNotice(), QString());
        }
        // A second unreadable file later: told, beside the first, which stays dismissed.
        writeForeignPausedShares(cacheFolder);
        {
            UserDefaults settings(settingsFile);
            const std::unique_ptr<VideoLibraryScreen> screen = start(settings);
            // Two items now lie in the folder, yet the sentence appears once: the dismissed one is
            // not told again.
            QCOMPARE(screen->keptAsideNotice(), unreadPausedShares);
            // The first file still holds the plain name there, so the second gets a number added
            // and neither overwrites the other.
            QVERIFY(QFileInfo::exists(QDir(cacheFolder).filePath(QStringLiteral("Set aside/paused-shares-2"))));
        }
        // The parent removed it from "Set aside": nothing is told of it.
        QVERIFY(QFile::remove(QDir(cacheFolder).filePath(QStringLiteral("Set aside/paused-shares-2"))));
        UserDefaults settings(settingsFile);
        // Nobody dismissed this notice. It ends because the item it was about is gone.
        QCOMPARE(start(settings)->keptAsideNotice(), QString());
    }

    void aKeptAsideFolderIsNoticedUntilTheParentDismissesIt_data()
    {
        QTest::addColumn<bool>("keptNow");
        QTest::newRow("kept aside by this opening") << true;
        QTest::newRow("kept aside by an earlier run") << false;
    }

    // The notice of a kept-aside folder outlives the run that made it: it names the folder
    // and what the parent can do, stays across starts until dismissed, and comes back for a
    // folder kept aside later.
    void aKeptAsideFolderIsNoticedUntilTheParentDismissesIt()
    {
        QFETCH(bool, keptNow);
        m_owner->opened.reset();
        QString kept;
        // One row lets the opening itself set a stray vault file aside. The other only creates a
        // folder, as an earlier run would have left it, so the notice has to recognise it by what
        // lies in the library folder.
        if (keptNow) {
            writeRandomFile(m_owner->dir.filePath(QStringLiteral("source")), 1000);
            VaultMedia::store(m_owner->dir.filePath(QStringLiteral("source")), m_owner->folder(), m_owner->key);
        } else {
            kept = QDir(m_owner->folder()).filePath(QStringLiteral("kept-aside-20261201-101500-000"));
            QVERIFY(QDir().mkpath(kept));
        }
        m_owner->opened = std::make_shared<VideoLibrary>(m_owner->folder(), m_owner->key);
        if (keptNow)
            kept = *m_owner->opened->keptAsideFolder();
        const QString settingsFile = m_owner->dir.filePath(QStringLiteral("preferences.json"));
        const QString advice = QStringLiteral("另存的视频文件在“%1”。这些文件用这台电脑的密钥加密，拷到别的电脑或用播放器都打不开；"
                                              "请重新添加需要的视频，确认不再需要后可删除该文件夹。");
        {
            UserDefaults settings(settingsFile);
            VideoLibraryScreen screen(*m_owner, settings);
            QVERIFY2(screen.keptAsideNotice().endsWith(advice.arg(kept)), qPrintable(screen.keptAsideNotice()));
            // The reason is told only by the opening that did the setting aside. For a folder from
            // an earlier run the notice consists of the advice alone.
            QCOMPARE(screen.keptAsideNotice().startsWith(QStringLiteral("视频库的目录不见了")), keptNow);
            QSignalSpy changed(&screen, &VideoLibraryScreen::keptAsideNoticeChanged);
            screen.dismissKeptAsideNotice();
            QCOMPARE(changed.count(), 1);
            QCOMPARE(screen.keptAsideNotice(), QString());
        }
        // The next start: the library opens again, the notice stays dismissed.
        m_owner->opened.reset();
        // Reopened with the same preferences file, where the dismissal was recorded; the kept
        // folder itself still exists.
        m_owner->opened = std::make_shared<VideoLibrary>(m_owner->folder(), m_owner->key);
        {
            UserDefaults settings(settingsFile);
            VideoLibraryScreen screen(*m_owner, settings);
            QCOMPARE(screen.keptAsideNotice(), QString());
        }
        // Another folder kept aside later brings the notice back, for that folder alone.
        const QString later = QDir(m_owner->folder()).filePath(QStringLiteral("kept-aside-29991231-235959-999"));
        QVERIFY(QDir().mkpath(later));
        UserDefaults settings(settingsFile);
        VideoLibraryScreen screen(*m_owner, settings);
        QCOMPARE(screen.keptAsideNotice(), advice.arg(later));
    }

    // The folder is named as the parent finds it from the home folder.
    void theKeptAsideFolderIsNamedFromHome()
    {
        // The shortening to a tilde applies to paths below the home folder, so this library has to
        // lie there. The temporary directory removes itself when the test ends.
        QTemporaryDir library(QDir::homePath() + QStringLiteral("/VideoLibrary-XXXXXX"));
        QVERIFY(library.isValid());
        QVERIFY(QDir(library.path()).mkdir(QStringLiteral("kept-aside-20261230-120000-000")));
        UserDefaults settings(m_owner->dir.filePath(QStringLiteral("preferences.json")));
        // Without a reason from the current opening the text starts directly with the advice.
        const QString notice = KeptAsideNotice(library.path(), settings).text(std::nullopt);
        // Replaces the home part of the path: with the home /home/p and the library
        // /home/p/VideoLibrary-abc, the folder is shown as ~/VideoLibrary-abc/ followed by its own
        // name.
        const QString shown = u'~' + library.path().mid(QDir::homePath().size()) + QStringLiteral("/kept-aside-20261230-120000-000");
        QVERIFY2(notice.startsWith(QStringLiteral("另存的视频文件在“") + shown + QStringLiteral("”。")), qPrintable(notice));
    }

    void sectionsHoldTheirVideos_data()
    {
        QTest::addColumn<bool>("withFamily");
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("expected");
        const QStringList reward{QStringLiteral("Reward one")};
        QTest::newRow("reward") << true << true << 0 << reward;
        // The free section lists local free videos and those of the linked family together,
        // whatever the state of their review, in catalogue order.
        QTest::newRow("free, linked family")
            << true << true << 1
            << QStringList{u"Free pending"_qs, u"Free approved"_qs, u"Family clear"_qs, u"Family pending"_qs};
        // Only the videos still waiting for a decision are left; the approved and the clear one
        // drop out.
        QTest::newRow("review, linked family") << true << true << 2 << QStringList{u"Free pending"_qs, u"Family pending"_qs};
        QTest::newRow("free, no family") << false << true << 1 << QStringList{u"Free pending"_qs, u"Free approved"_qs};
        QTest::newRow("review, no family") << false << true << 2 << QStringList{u"Free pending"_qs};
        // The linked family's pending video is known to be pending only through the cache, so
        // without the cache just the local one remains.
        QTest::newRow("review, no cache") << true << false << 2 << QStringList{u"Free pending"_qs};
    }

    void sectionsHoldTheirVideos()
    {
        QFETCH(bool, withFamily);
        QFETCH(bool, withCache);
        QFETCH(int, section);
        QFETCH(QStringList, expected);
        fillCatalogue();
        // Family and cache are set before the screen is built, so it starts with them in place.
        if (withFamily)
            m_owner->family = ourFamily;
        if (!withCache)
            m_owner->reviewCache.reset();
        VideoLibraryScreen screen(*m_owner);
        QCOMPARE(screen.section(), 0);
        screen.setSection(section);
        // The videos and the rows made from them are both compared, so a row that was lost or
        // moved would show.
        QCOMPARE(names(screen.sectionVideos()), expected);
        QCOMPARE(rowTexts(screen, u"name"_qs), expected);
    }

    void searchAndTagsNarrowTheList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"Café Lumière"_qs, u"Ocean song"_qs, u"cafe two"_qs};
        QTest::newRow("nothing") << QString() << 0 << all;
        QTest::newRow("only spaces") << u"   \n"_qs << 0 << all;
        // The query is trimmed and both sides lose case and accents: CAFE and Café both compare as
        // cafe, so two names match.
        QTest::newRow("case and marks ignored, trimmed") << u"  CAFE "_qs << 0 << QStringList{u"Café Lumière"_qs, u"cafe two"_qs};
        // The query has a different accent from the stored name, but without accents both read
        // lumiere.
        QTest::newRow("marked query") << u"lumiére"_qs << 0 << QStringList{u"Café Lumière"_qs};
        QTest::newRow("one tag") << QString() << 1 << QStringList{u"Café Lumière"_qs};
        // The filter for untagged videos comes after all the tags: index 0 is everything, 1 and 2
        // are the tags and 3 is untagged.
        QTest::newRow("untagged") << QString() << 3 << QStringList{u"cafe two"_qs};
        QTest::newRow("tag and search") << u"song"_qs << 2 << QStringList{u"Ocean song"_qs};
        QTest::newRow("no match") << u"zebra"_qs << 0 << QStringList{};
    }

    void searchAndTagsNarrowTheList()
    {
        QFETCH(QString, search);
        QFETCH(int, filterIndex);
        QFETCH(QStringList, expected);
        library().save(VideoLibrary::Index{{m_animals, m_songs},
                                           {catalogueVideo(u"Café Lumière"_qs, {m_animals.id}),
                                            catalogueVideo(u"Ocean song"_qs, {m_songs.id}), catalogueVideo(u"cafe two"_qs)},
                                           {}});
        VideoLibraryScreen screen(*m_owner);
        QCOMPARE(screen.filterTitles(), (QStringList{u"全部视频"_qs, u"动物"_qs, u"儿歌"_qs, u"无标签"_qs}));
        screen.setSearch(search);
        screen.setFilterIndex(filterIndex);
        QCOMPARE(rowTexts(screen, u"name"_qs), expected);
        // Holds for the row without a match too: a section counts as empty by the videos it has,
        // not by what search and filter leave of them.
        QVERIFY(!screen.sectionEmpty());
    }

    void resetsFollowTheSectionAndTheTags()
    {
        library().save(VideoLibrary::Index{{m_animals}, {catalogueVideo(u"Only"_qs, {m_animals.id})}, {}});
        VideoLibraryScreen screen(*m_owner);
        screen.setSearch(u"On"_qs);
        screen.setFilterIndex(1);
        // Clears the search and the tag filter in one step.
        screen.showAll();
        QCOMPARE(screen.search(), QString());
        QCOMPARE(screen.filterIndex(), 0);

        screen.setSearch(u"On"_qs);
        screen.setFilterIndex(1);
        // Deleting the chosen tag would leave the filter pointing at nothing, so it falls back to
        // all videos. The search has no tie to the tag and stays.
        library().deleteTag(m_animals.id);
        QCOMPARE(screen.filterIndex(), 0);
        QCOMPARE(screen.search(), u"On"_qs);
        // The section's last video goes: the search empties.
        library().removeVideo(library().videos().first().id);
        QCOMPARE(screen.search(), QString());

        // Gives the change of section something to clear.
        screen.setSearch(u"x"_qs);
        screen.setSection(1);
        QCOMPARE(screen.search(), QString());
        QCOMPARE(screen.explanation(), u"本机添加的免费视频审核通过后，所有本机孩子均可观看。"_qs);
    }

    void rowsShowKindTagsClockAndReview()
    {
        LibraryVideo local = LibraryVideo::make(QUuid::createUuid(), u"Local"_qs, {}, VaultMedia{QUuid::createUuid(), 10}, 245, true);
        // The tags are given with the song tag first and a set has no order, yet the row lists the
        // animal tag first: the labels follow the library's tag order.
        LibraryVideo web = catalogueVideo(u"Web"_qs, {m_songs.id, m_animals.id});
        // A video without a known length gets an empty clock, not a zero.
        web.duration.reset();
        LibraryVideo shared = catalogueVideo(u"Shared"_qs);
        shared.sharedFamily = ourFamily;
        // Tags of a shared video come along as plain names and are shown although the library has
        // no such tag.
        shared.sharedTags = {u"家庭"_qs};
        shared.duration = 3600;
        shared.localReview = reviewIn(VideoReview::State::pending);
        m_owner->family = ourFamily;
        m_owner->reviewCache = std::make_unique<ReviewOnlyCache>();
        // The cache says rejected while the local review says pending. The label shows the
        // rejection, and the row still asks for a decision.
        m_owner->reviewCache->reviews.insert(shared.id, reviewIn(VideoReview::State::rejected));
        library().save(VideoLibrary::Index{{m_animals, m_songs}, {local, web, shared}, {}});
        VideoLibraryScreen screen(*m_owner);
        // Only two rows: the shared video is not in the reward section, which is why the section
        // changes below. 245 seconds is 4 minutes and 5 seconds.
        QCOMPARE(rowTexts(screen, u"tagLine"_qs), (QStringList{u"本地视频 · 无标签"_qs, u"网页视频 · 动物 · 儿歌"_qs}));
        QCOMPARE(rowTexts(screen, u"clock"_qs), (QStringList{u"4:05"_qs, QString()}));
        screen.setSection(1);
        const QVariantMap row = screen.rows().first().toMap();
        QCOMPARE(row.value(u"tagLine"_qs).toString(), u"网页视频 · 家庭"_qs);
        QCOMPARE(row.value(u"clock"_qs).toString(), u"1:00:00"_qs);
        QCOMPARE(row.value(u"reviewLabel"_qs).toString(), u"已拒绝"_qs);
        QCOMPARE(row.value(u"needsDecision"_qs).toBool(), true);
        QCOMPARE(row.value(u"editable"_qs).toBool(), false);
    }

    void reviewLabels_data()
    {
        using State = VideoReview::State;
        QTest::addColumn<int>("local");
        QTest::addColumn<int>("cached");
        QTest::addColumn<QString>("label");
        // States are passed as integers, and -1, which no real state has, means that there is no
        // review from that source.
        const int none = -1;
        // The state decides which review wins, not its source: here the cache's rejection beats
        // the local pending, while further down the local approval beats the cache's clear.
        QTest::newRow("rejected wins") << int(State::pending) << int(State::rejected) << u"已拒绝"_qs;
        QTest::newRow("checking") << int(State::clear) << int(State::checking) << u"正在检查"_qs;
        QTest::newRow("failed") << int(State::failed) << none << u"检查失败，待审核"_qs;
        QTest::newRow("pending") << none << int(State::pending) << u"待审核"_qs;
        QTest::newRow("approved") << int(State::approved) << int(State::clear) << u"已通过"_qs;
        // A clear review has nothing to tell the parent, so it gives no label, just like having no
        // review.
        QTest::newRow("clear and none") << int(State::clear) << none << QString();
        QTest::newRow("none") << none << none << QString();
    }

    void reviewLabels()
    {
        QFETCH(int, local);
        QFETCH(int, cached);
        QFETCH(QString, label);
        LibraryVideo video = catalogueVideo(u"Reviewed"_qs);
        if (local >= 0)
            video.localReview = reviewIn(VideoReview::State(local));
        m_owner->reviewCache = std::make_unique<ReviewOnlyCache>();
        if (cached >= 0)
            m_owner->reviewCache->reviews.insert(video.id, reviewIn(VideoReview::State(cached)));
        const VideoLibraryScreen screen(*m_owner);
        // Having no label and having an empty one count as the same here.
        QCOMPARE(screen.reviewLabel(video).value_or(QString()), label);
    }

    void videoClocks_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"0:00"_qs;
        // The fraction is dropped, not rounded: 245 seconds is 4:05, where rounding would give
        // 4:06.
        QTest::newRow("cut toward zero") << 245.9 << u"4:05"_qs;
        QTest::newRow("an hour") << 3600.0 << u"1:00:00"_qs;
        QTest::newRow("negative") << -1.0 << u"—"_qs;
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << u"—"_qs;
        // 2147483647 is the largest 32-bit signed integer and the first value refused; the row
        // just under the limit is still shown.
        QTest::newRow("too long") << 2147483647.0 << u"—"_qs;
        // Negative zero is not less than zero, so it must give the ordinary zero clock and not the
        // dash.
        QTest::newRow("negative zero") << -0.0 << u"0:00"_qs;
        QTest::newRow("just under a minute") << 59.999 << u"0:59"_qs;
        QTest::newRow("just under an hour") << 3599.9 << u"59:59"_qs;
        // 25 hours are 90000 seconds, and the remaining 61 are 1 minute and 1 second.
        QTest::newRow("hours are not wrapped at a day") << 90061.0 << u"25:01:01"_qs;
        // Cut to 2147483646 seconds: 596523 hours take 2147482800, and the remaining 846 are 14
        // minutes and 6 seconds.
        QTest::newRow("just under the limit") << 2147483646.9 << u"596523:14:06"_qs;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"—"_qs;
    }

    void videoClocks()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatVideoClock(seconds), text);
    }

    void threeFilesImportWithTheBrokenOneReported()
    {
        // The dot inside the first name checks that only the last extension is removed, leaving
        // Clip.final as the video's name.
        const QList<QUrl> files = madeFiles({u"Clip.final.mp4"_qs, u"Second.mp4"_qs}, u"Broken.mp4"_qs);
        QCOMPARE(files.size(), 3);
        library().addTag(u"动物"_qs);
        const QUuid tag = library().tags().first().id;
        VideoLibraryScreen screen(*m_owner);
        // The free section and the chosen tag apply to what is imported: each video below has a
        // pending review and exactly this tag.
        screen.setSection(1);
        screen.setFilterIndex(1);
        QStringList progress;
        // The signal may come several times with the same text, so each progress message is kept
        // once, in order of first appearance.
        connect(&screen, &VideoLibraryScreen::importChanged, this, [&] {
            if (screen.importMessage().startsWith(u"正在导入"_qs) && !progress.contains(screen.importMessage()))
                progress << screen.importMessage();
        });
        QSignalSpy finished(&screen, &VideoLibraryScreen::importFinished);
        screen.importFiles(files);
        // The import goes on after the call returns, so the catalogue and files may be compared
        // only after the finishing signal.
        QVERIFY(screen.importRunning());
        QVERIFY(finished.wait(120'000));
        QCOMPARE(progress, (QStringList{u"正在导入 1/3 · Clip.final.mp4"_qs, u"正在导入 2/3 · Broken.mp4"_qs,
                                        u"正在导入 3/3 · Second.mp4"_qs}));
        QCOMPARE(screen.importMessage(), u"已加密导入 2 部视频。原文件仍在原位置，请由家长妥善保管。"
                                         "Broken.mp4 · 无法解码可播放的视频轨道或读取时长。"_qs);
        QVERIFY(!screen.importRunning());
        const QList<LibraryVideo> videos = library().videos();
        QCOMPARE(names(videos), (QStringList{u"Clip.final"_qs, u"Second"_qs}));
        QStringList expectedFiles;
        for (const LibraryVideo &video : videos) {
            QCOMPARE(video.tagIDs, QSet<QUuid>{tag});
            QCOMPARE(video.localReview->state, VideoReview::State::pending);
            // The clips are made 2 seconds long; the margin allows for the length that the encoded
            // file really reports.
            QVERIFY(video.duration && std::abs(*video.duration - 2.0) < 0.2);
            QVERIFY(video.coverID);
            // An imported video leaves two files: its encrypted media and its cover, which is
            // named by its id in upper case without braces.
            expectedFiles << video.vaultMedia()->fileName() << video.coverID->toString(QUuid::WithoutBraces).toUpper();
        }
        expectedFiles.sort();
        // Only the two imported videos' vault files and covers: nothing of the broken file.
        QCOMPARE(m_owner->videoFiles(), expectedFiles);
        // The source file keeps its size, even though its import failed.
        QCOMPARE(fileBytes(files.at(1).toLocalFile()).size(), 200'000);
    }

    void twoFailuresAloneAreTwoLines()
    {
        // Two different refusals: these bytes hold no video that can be decoded, while the second
        // file has no bytes at all.
        writeRandomFile(m_owner->dir.filePath(u"a.mkv"_qs), 5000);
        writeRandomFile(m_owner->dir.filePath(u"empty.mp4"_qs), 0);
        VideoLibraryScreen screen(*m_owner);
        QSignalSpy finished(&screen, &VideoLibraryScreen::importFinished);
        screen.importFiles({QUrl::fromLocalFile(m_owner->dir.filePath(u"a.mkv"_qs)),
                            QUrl::fromLocalFile(m_owner->dir.filePath(u"empty.mp4"_qs))});
        QVERIFY(finished.wait(60'000));
        // Nothing was imported, so the sentence about successful imports is left out and each
        // failure has its own line.
        QCOMPARE(screen.importMessage(), u"a.mkv · 无法解码可播放的视频轨道或读取时长。\nempty.mp4 · 视频文件为空或过大。"_qs);
        QVERIFY(library().videos().isEmpty());
        QCOMPARE(m_owner->videoFiles(), QStringList());
    }

    void cancellingHalfwayLeavesNoVaultFile_data()
    {
        QTest::addColumn<bool>("closeScreen");
        QTest::newRow("cancelled") << false;
        QTest::newRow("screen closed") << true;
    }

    void cancellingHalfwayLeavesNoVaultFile()
    {
        QFETCH(bool, closeScreen);
        const QString big = m_owner->dir.filePath(u"big.mp4"_qs);
        // 96 MiB, large enough for the copy into the library folder to be caught while it is still
        // being written.
        writeRandomFile(big, 96 * 1024 * 1024);
        auto screen = std::make_unique<VideoLibraryScreen>(*m_owner);
        QSignalSpy finished(screen.get(), &VideoLibraryScreen::importFinished);
        // The same file is queued twice. The message after cancelling names it once, so the second
        // import is not begun.
        screen->importFiles({QUrl::fromLocalFile(big), QUrl::fromLocalFile(big)});
        // Halfway: the vault file is being written.
        QTRY_VERIFY_WITH_TIMEOUT(!m_owner->videoFiles().isEmpty(), 30'000);
        if (closeScreen) {
            // Destroying the screen has to stop the import as well. No finishing signal can be
            // awaited then, so the checks below look only at the folder and the catalogue.
            screen.reset();
        } else {
            screen->cancelImport();
            QVERIFY(finished.wait(60'000));
            QCOMPARE(screen->importMessage(), u"big.mp4 · 操作已取消。"_qs);
        }
        // The unfinished file may vanish a little later than the cancellation, so this waits for
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(m_owner->videoFiles(), QStringList(), 30'000);
        // Gives a worker that might still be running time to write again, and the folder must
        // still be empty afterwards.
        QTest::qWait(200);
        QCOMPARE(m_owner->videoFiles(), QStringList());
        QVERIFY(library().videos().isEmpty());
        QCOMPARE(QFileInfo(big).size(), 96 * 1024 * 1024);
    }

    void deletingAVideoRemovesItAndItsFiles()
    {
        const QList<QUrl> files = madeFiles({u"Keep.mp4"_qs, u"Gone.mp4"_qs});
        QCOMPARE(files.size(), 2);
        VideoLibraryScreen screen(*m_owner);
        QSignalSpy finished(&screen, &VideoLibraryScreen::importFinished);
        screen.importFiles(files);
        QVERIFY(finished.wait(120'000));
        // A copy, so that the name of its media file is still known after the video has left the
        // catalogue.
        const LibraryVideo gone = library().videos().at(1);
        screen.askRemoval(gone.id.toString(QUuid::WithoutBraces));
        QVERIFY(screen.removing());
        QCOMPARE(screen.removingName(), u"Gone"_qs);
        // Closing the question with false keeps the video, and no reload is asked for. The earlier
        // import did not ask for one either, so the count is still 0.
        screen.closeRemoval(false);
        QCOMPARE(library().videos().size(), 2);
        QCOMPARE(m_owner->reloads, 0);

        screen.askRemoval(gone.id.toString(QUuid::WithoutBraces));
        screen.closeRemoval(true);
        QVERIFY(!screen.removing());
        QCOMPARE(names(library().videos()), QStringList{u"Keep"_qs});
        // Two videos had a media file and a cover each; of these four files the two of the kept
        // video remain.
        QCOMPARE(m_owner->videoFiles().size(), 2);
        QVERIFY(!m_owner->videoFiles().contains(gone.vaultMedia()->fileName()));
        QCOMPARE(m_owner->reloads, 1);
        QCOMPARE(rowTexts(screen, u"name"_qs), QStringList{u"Keep"_qs});
    }
};

KIVORA_REGISTER_TEST(VideoLibraryScreenTest)
#include "VideoLibraryScreenTest.moc"
