// Merging the family's shared-video catalogue into a real library folder, and the
// catalogue's own records.

#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoShareError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

// Builds the entry by plain member lists and skips DouyinVideo::make, so a test can later give it
// a work id or title that make would refuse. The id is random on each call; two entries share an
// id just when a test copies one over. The time added is fixed, and the last member, the time the
// tags were chosen, stays unset.
SharedVideo sharedEntry(const QString &workID, const QString &title, const QStringList &tags = {})
{
    return {QUuid::createUuid(), DouyinVideo{workID, title}, Date(800000000), tags, std::nullopt};
}

/// What `call` throws, as text; empty when it throws nothing.
QString mergeFailureOf(const std::function<void()> &call)
{
    // Only exceptions derived from std::exception become text; anything else escapes and fails the
    // test run. The message is read as UTF-8 because the expected texts are Chinese. An exception
    // with an empty message would look the same as no exception.
    try {
        call();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// Qt Test runs the test functions and data rows on one object of this class, so the key, the
// family and the child stay the same throughout, while init replaces the library and the local
// video before each run.
class FamilyCatalogMergeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_key = Crypto::randomBytes(32);
    // Held by pointer so that init can destroy the old library before it deletes the folder
    // beneath it.
    std::unique_ptr<VideoLibrary> m_library;
    QUuid m_family = QUuid::createUuid();
    QUuid m_child = QUuid::createUuid();
    // The local video as the library stored it, cover id included. Tests compare against it to
    // prove that a merge leaves local videos untouched.
    LibraryVideo m_local;

    QString folder() const { return m_dir.filePath(QStringLiteral("library")); }
    VideoLibrary &library() { return *m_library; }
    // Returns a copy, or a default-constructed video when the id is unknown. A caller that
    // dereferences coverID must therefore pass a video that is in the library and has a cover.
    LibraryVideo stored(const QUuid &id) const
    {
        for (const LibraryVideo &video : m_library->videos()) {
            if (video.id == id)
                return video;
        }
        return {};
    }
    // The ids in library order. Tests compare whole lists, so a missing, extra or misplaced video
    // fails the same check.
    QList<QUuid> order() const
    {
        QList<QUuid> ids;
        for (const LibraryVideo &video : m_library->videos())
            ids.append(video.id);
        return ids;
    }
    /// Gives the shared video a cover, a duration and the child's bookmark, as the page probe
    /// and the player would.
    QUuid learnAbout(const QUuid &id)
    {
        // The preview is saved against the record as it is stored now, so the shared video must
        // already have been merged in. The returned cover id lets the caller check later whether
        // the cover's file is still on disk.
        library().savePreview(stored(id), QByteArray("cover"), 42.0);
        library().saveBookmark(m_child, id, VideoBookmark{12, false, std::nullopt});
        return *stored(id).coverID;
    }
    /// The failure of a merge that must change nothing: the catalogue file stays as it was.
    QString refusedMerge(const FamilyVideoCatalog &catalog)
    {
        // Both the file's bytes and the list in memory are taken before the merge, so a refusal
        // that had already altered either one is noticed.
        const QByteArray before = fileBytes(QDir(folder()).filePath(QStringLiteral("catalog")));
        const QList<LibraryVideo> videos = library().videos();
        const QString failure = mergeFailureOf([&] { library().applyFamilyCatalog(catalog); });
        // The prefix makes the returned text differ from the expected message. A merge that fails
        // with the right words but leaves a change behind still fails the caller's comparison.
        if (fileBytes(QDir(folder()).filePath(QStringLiteral("catalog"))) != before || library().videos() != videos)
            return QStringLiteral("changed: ") + failure;
        return failure;
    }

private slots:
    // The order matters: the old library goes first, then its folder, and then a new library opens
    // on the empty path. Without the removal, videos from the previous row would appear in the
    // order checks.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_library.reset();
        QDir(folder()).removeRecursively();
        m_library = std::make_unique<VideoLibrary>(folder(), m_key);
        m_local = LibraryVideo::make(QUuid::createUuid(), u"小熊"_qs, {},
                                     LibraryWebPage::make(QUrl(u"https://v.example/bear"_qs)), 30.0, false);
        library().saveVideo(m_local, QByteArray("local cover"));
        // Read back because saving assigns the cover id, which the draft passed to saveVideo does
        // not have.
        m_local = stored(m_local.id);
    }

    void entriesBecomeSharedWebVideos()
    {
        const SharedVideo a = sharedEntry(u"7001"_qs, u"  恐龙  "_qs, {u"科学"_qs});
        // 600 characters, to be cut to 500 by the merge. An overlong title is shortened and does
        // not refuse the catalogue, unlike a blank one.
        const SharedVideo b = sharedEntry(u"7002"_qs, QString(600, u'长'));
        QVERIFY(library().applyFamilyCatalog({m_family, 3, {a, b}}));
        QCOMPARE(order(), (QList<QUuid>{m_local.id, a.id, b.id}));
        const LibraryVideo first = stored(a.id);
        // The surrounding spaces survive: the merge takes over the title as written, although
        // updateVideo trims the name of a local video.
        QCOMPARE(first.name, u"  恐龙  "_qs);
        QCOMPARE(first.sharedFamily, std::optional<QUuid>(m_family));
        QCOMPARE(first.sharedTags, QStringList{u"科学"_qs});
        // A new shared entry starts with nothing learned on this computer. Its tags are names in
        // sharedTags, not ids of the library's own tags, so tagIDs stays empty.
        QVERIFY(first.tagIDs.isEmpty() && !first.duration && !first.coverID && !first.resumable && !first.localReview);
        // The source is derived from the work id alone: 7001 becomes the player address with
        // vid=7001. This is why a changed work id later counts as a changed page.
        QCOMPARE(first.source, LibrarySource(LibraryWebPage::make(
                                   QUrl(u"https://open.douyin.com/player/video?vid=7001&autoplay=0"_qs))));
        QCOMPARE(stored(b.id).name, QString(500, u'长'));
        QCOMPARE(stored(m_local.id), m_local);

        // The same catalogue again writes nothing.
        const QByteArray written = fileBytes(QDir(folder()).filePath(QStringLiteral("catalog")));
        // The revision rises from 3 to 4 while the entries stay equal, and the result is false. So
        // the entries decide whether there is something to store, not the revision number.
        QVERIFY(!library().applyFamilyCatalog({m_family, 4, {a, b}}));
        QCOMPARE(fileBytes(QDir(folder()).filePath(QStringLiteral("catalog"))), written);
    }

    // Each row makes one change to a catalogue of two entries. The second column says whether the
    // cover, duration, resumable flag and bookmark of the first entry must survive it.
    void whatTheComputerLearnedStaysWithUnchangedEntries_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("entries reordered") << "reorder" << true;
        QTest::newRow("tags changed") << "tags" << true;
        QTest::newRow("player page changed") << "page" << false;
        QTest::newRow("entry left the catalogue") << "leave" << false;
        // The entries and their ids are the same here and just the family id differs, yet what was
        // learned must go: it belongs to the entry within its family.
        QTest::newRow("another family's catalogue") << "family" << false;
    }

    void whatTheComputerLearnedStaysWithUnchangedEntries()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        SharedVideo a = sharedEntry(u"7001"_qs, u"恐龙"_qs);
        const SharedVideo b = sharedEntry(u"7002"_qs, u"海豚"_qs);
        QVERIFY(library().applyFamilyCatalog({m_family, 1, {a, b}}));
        const QUuid cover = learnAbout(a.id);
        QVERIFY(QFile::exists(library().entryPath(cover)));

        // This default serves the "reorder" row: the same two entries, swapped. The other rows
        // replace it below.
        FamilyVideoCatalog next{m_family, 2, {b, a}};
        if (change == u"tags")
            next = {m_family, 2, {SharedVideo{a.id, a.work, a.added, {u"动物"_qs}, std::nullopt}, b}};
        else if (change == u"page")
            next = {m_family, 2, {SharedVideo{a.id, DouyinVideo{u"7003"_qs, a.work.title}, a.added, {}, std::nullopt}, b}};
        else if (change == u"leave")
            next = {m_family, 2, {b}};
        else if (change == u"family")
            next = {QUuid::createUuid(), 1, {a, b}};
        // The merge must report a change in every row, including the reordering, where no single
        // entry differs.
        QVERIFY(library().applyFamilyCatalog(next));

        QCOMPARE(stored(m_local.id), m_local);
        QCOMPARE(library().bookmarks(m_child).contains(a.id), kept);
        QCOMPARE(QFile::exists(library().entryPath(cover)), kept);
        // Removing a shared video's cover must not take the local video's cover file with it.
        QVERIFY(QFile::exists(library().entryPath(*m_local.coverID)));
        // This row ends early because the entry is gone: stored would return a default record, and
        // the comparisons below would say nothing about the merge.
        if (change == u"leave") {
            QCOMPARE(order(), (QList<QUuid>{m_local.id, b.id}));
            // A child whose only bookmark went keeps an empty map.
            QVERIFY(library().index().bookmarks.contains(m_child));
            return;
        }
        const LibraryVideo merged = stored(a.id);
        QCOMPARE(merged.coverID.has_value(), kept);
        QCOMPARE(merged.duration, kept ? std::optional<double>(42.0) : std::nullopt);
        QCOMPARE(merged.resumable, kept);
        // Local videos stay in front and the shared ones follow the order of the new catalogue, so
        // b now precedes a.
        if (change == u"reorder")
            QCOMPARE(order(), (QList<QUuid>{m_local.id, b.id, a.id}));
        if (change == u"tags")
            QCOMPARE(merged.sharedTags, QStringList{u"动物"_qs});
    }

    void anEmptyCatalogueKeepsOnlyLocalVideos()
    {
        const SharedVideo a = sharedEntry(u"7001"_qs, u"恐龙"_qs);
        QVERIFY(library().applyFamilyCatalog({m_family, 1, {a}}));
        const QUuid cover = learnAbout(a.id);
        // Interleave: a local video added after the shared one still comes first after a merge.
        const LibraryVideo later = LibraryVideo::make(QUuid::createUuid(), u"小猫"_qs, {},
                                                      LibraryWebPage::make(QUrl(u"https://v.example/cat"_qs)), 3.0, false);
        library().saveVideo(later);
        const SharedVideo b = sharedEntry(u"7002"_qs, u"海豚"_qs);
        // The merge regroups the list: both local videos first, in the order they were saved, then
        // a and b in catalogue order.
        QVERIFY(library().applyFamilyCatalog({m_family, 2, {a, b}}));
        QCOMPARE(order(), (QList<QUuid>{m_local.id, later.id, a.id, b.id}));

        // An empty catalogue is a real change while shared videos exist, so this returns true. It
        // removes them together with the cover file and the child's bookmark, and leaves the two
        // local videos.
        QVERIFY(library().applyFamilyCatalog(FamilyVideoCatalog::empty(m_family)));
        QCOMPARE(order(), (QList<QUuid>{m_local.id, later.id}));
        QVERIFY(!QFile::exists(library().entryPath(cover)));
        QVERIFY(library().bookmarks(m_child).isEmpty());
    }

    void refusedCataloguesChangeNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("failure");
        // One message covers both kinds of clash: an id repeated inside the catalogue, and an id
        // that a local video already uses.
        const QString duplicate = QStringLiteral("家庭视频目录中存在重复项目。");
        const QString unsupported = VideoShareError(VideoShareError::Kind::unsupported).message();
        QTest::newRow("an id listed twice") << "twice" << duplicate;
        QTest::newRow("an entry with a local video's id") << "local id" << duplicate;
        QTest::newRow("a work id with a letter") << "letter" << unsupported;
        // One digit over the limit; theWorkCheck shows that 20 digits are accepted.
        QTest::newRow("a work id of 21 digits") << "long id" << unsupported;
        QTest::newRow("an empty work id") << "empty id" << unsupported;
        QTest::newRow("a title of only spaces and line breaks") << "blank title" << unsupported;
    }

    void refusedCataloguesChangeNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, failure);
        const SharedVideo good = sharedEntry(u"7001"_qs, u"恐龙"_qs);
        // A valid merge comes first, so that the library holds a shared video which a refused
        // catalogue could damage.
        QVERIFY(library().applyFamilyCatalog({m_family, 1, {good}}));
        SharedVideo bad = sharedEntry(u"7002"_qs, u"海豚"_qs);
        if (fault == u"twice")
            bad.id = good.id;
        else if (fault == u"local id")
            bad.id = m_local.id;
        else if (fault == u"letter")
            bad.work.id = u"70a2"_qs;
        else if (fault == u"long id")
            bad.work.id = QString(21, u'7');
        else if (fault == u"empty id")
            bad.work.id.clear();
        else if (fault == u"blank title")
            bad.work.title = u" \n\t "_qs;
        // The bad entry stands after a good one, so the whole catalogue has to be checked before
        // anything is stored.
        QCOMPARE(refusedMerge({m_family, 2, {good, bad}}), failure);
    }

    void theWorkCheck()
    {
        QCOMPARE(DouyinVideo::make(QString(20, u'9'), u"x"_qs).id, QString(20, u'9'));
        // The limit counts code points. This emoji takes two UTF-16 units, so 500 of them fill
        // 1000 units of a QString; a cut at 500 units would keep just 250.
        QCOMPARE(DouyinVideo::make(u"1"_qs, u"🦕"_qs.repeated(501)).title, u"🦕"_qs.repeated(500));
        // Full-width digits are digits to QChar::isDigit, so a check built on that alone would let
        // them through. They must be refused.
        QVERIFY_THROWS_EXCEPTION(VideoShareError, DouyinVideo::make(u"１２"_qs, u"全角数字"_qs));
        QCOMPARE(DouyinVideo::playerURL(u"12"_qs).toString(QUrl::FullyEncoded),
                 u"https://open.douyin.com/player/video?vid=12&autoplay=0"_qs);
    }

    void sharedVideoRecords_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<std::optional<double>>("selectedAt");
        QTest::addColumn<QString>("failure");
        // The opening brace and closing brace are left to the rows, which append their own keys
        // after this common part.
        const QString head = QStringLiteral(R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","work":{"id":"1","title":"t"},"added":5)");
        // Tags are trimmed, freed of duplicates and sorted on reading: " b", "a", "a" becomes a,
        // b.
        QTest::newRow("current keys") << "{" + head + R"(,"tags":[" b","a","a"],"tagsSelectedAt":7})" << QStringList{"a", "b"}
                                      << std::optional<double>(7) << QString();
        QTest::newRow("older single category") << "{" + head + R"(,"category":" 动物 ","categorySelectedAt":6})"
                                               << QStringList{u"动物"_qs} << std::optional<double>(6) << QString();
        // A tags array that is present decides, even when empty. Falling back to the category here
        // would bring back a tag that had been removed.
        QTest::newRow("empty tags win over a category") << "{" + head + R"(,"tags":[],"category":"x"})" << QStringList()
                                                        << std::optional<double>() << QString();
        // Null counts as absent, both for the tags, which then come from the category, and for the
        // time they were chosen.
        QTest::newRow("null tags fall back") << "{" + head + R"(,"tags":null,"category":"x","tagsSelectedAt":null})"
                                             << QStringList{"x"} << std::optional<double>() << QString();
        QTest::newRow("no tags at all") << "{" + head + "}" << QStringList() << std::optional<double>() << QString();
        QTest::newRow("work without a title") << R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","work":{"id":"1"},"added":5})"
                                              << QStringList() << std::optional<double>() << "title";
        QTest::newRow("no time added") << R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","work":{"id":"1","title":"t"}})"
                                       << QStringList() << std::optional<double>() << "added";
    }

    void sharedVideoRecords()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, tags);
        QFETCH(std::optional<double>, selectedAt);
        QFETCH(QString, failure);
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        if (!failure.isEmpty()) {
            try {
                SharedVideo::fromJson(object);
                QFAIL("decoded");
            } catch (const DecodingError &error) {
                // The row gives just the name of the missing key, so the rest of the error's
                // wording may change without breaking this test.
                QVERIFY2(error.description().contains(failure), qPrintable(error.description()));
            }
            return;
        }
        const SharedVideo video = SharedVideo::fromJson(object);
        QCOMPARE(video.tags, tags);
        QCOMPARE(video.tagsSelectedAt.has_value(), selectedAt.has_value());
        if (selectedAt)
            QCOMPARE(video.tagsSelectedAt->secondsSinceReferenceDate(), *selectedAt);
        const QJsonObject written = video.toJson().toObject();
        // QJsonObject returns its keys sorted, hence the alphabetical lists. The older category
        // keys are never written back, tags is written even when empty, and an unset time leaves
        // its key out.
        QCOMPARE(written.keys(), selectedAt ? QStringList({"added", "id", "tags", "tagsSelectedAt", "work"})
                                            : QStringList({"added", "id", "tags", "work"}));
        QCOMPARE(SharedVideo::fromJson(written), video);
    }

    void catalogueEdits()
    {
        FamilyVideoCatalog catalog = FamilyVideoCatalog::empty(m_family);
        const QUuid first = QUuid::createUuid();
        catalog.add(DouyinVideo{u"1"_qs, u"一"_qs}, first, Date(10), std::nullopt);
        catalog.add(DouyinVideo{u"2"_qs, u"二"_qs}, QUuid::createUuid(), Date(20), QStringList{u" 科学"_qs});
        QCOMPARE(catalog.revision, 2);
        // The newest work goes to the front, so the work added second is at index 0 and the first
        // one has moved to index 1.
        QCOMPARE(catalog.videos.at(0).work.id, u"2"_qs);
        QCOMPARE(catalog.videos.at(0).tags, QStringList{u"科学"_qs});
        // Tags given while adding take the time of adding as the time they were chosen; without
        // tags that time stays unset.
        QCOMPARE(catalog.videos.at(0).tagsSelectedAt, std::optional<Date>(Date(20)));
        QVERIFY(!catalog.videos.at(1).tagsSelectedAt);
        // A known work without tags changes nothing; with tags it is re-tagged.
        catalog.add(DouyinVideo{u"1"_qs, u"别的标题"_qs}, QUuid::createUuid(), Date(30), std::nullopt);
        QCOMPARE(catalog.revision, 2);
        QCOMPARE(catalog.videos.size(), 2);
        // The work is recognised by its work id. The stored entry keeps its title, its place and
        // its own id, which the updateTags calls below still use; the new title and new UUID are
        // dropped.
        catalog.add(DouyinVideo{u"1"_qs, u"别的标题"_qs}, QUuid::createUuid(), Date(30), QStringList{u"动物"_qs});
        QCOMPARE(catalog.revision, 3);
        QCOMPARE(catalog.videos.at(1).tags, QStringList{u"动物"_qs});
        QCOMPARE(catalog.videos.at(1).work.title, u"一"_qs);
        // An older choice is ignored; the same tags chosen later move only the time.
        catalog.updateTags({u"旧"_qs}, first, Date(29));
        QCOMPARE(catalog.videos.at(1).tags, QStringList{u"动物"_qs});
        // The trailing space is trimmed, so the tags equal the stored ones. The time moves from 30
        // to 40 while the revision stays at 3.
        catalog.updateTags({u"动物 "_qs}, first, Date(40));
        QCOMPARE(catalog.revision, 3);
        QCOMPARE(catalog.videos.at(1).tagsSelectedAt, std::optional<Date>(Date(40)));
        QCOMPARE(FamilyVideoCatalog::fromJson(catalog.toJson()), catalog);
        QVERIFY(!mergeFailureOf([] { FamilyVideoCatalog::fromJson(QJsonObject{{"family", "x"}, {"revision", 1}}); }).isEmpty());
    }
};

// The class is declared in a .cpp file, so the output of Qt's moc has to be included below it;
// without that include its meta-object would be undefined at link time.
KIVORA_REGISTER_TEST(FamilyCatalogMergeTest)
#include "FamilyCatalogMergeTest.moc"
