/*
 * Checks the records of the video library as plain values, without a folder or a library object.
 * Most tests read JSON into a record, write it back and read it again, which shows that older keys
 * are still understood, that just the current ones are written and that nothing is lost on the
 * way. The others cover the rules the records enforce themselves: which addresses a web page
 * accepts, which review decisions a state allows, and how flagged moments become segments.
 * Unreadable JSON must end in a DecodingError, and a refused address or decision in a message for
 * the user.
 */
#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoLibraryIndex.h"
#include "KivoraCore/Video/VideoTagFilter.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace kivora;
using namespace kivora::test;

namespace {

// Fixed ids, so the data rows can name the same tag both as a QUuid and as the text inside the
// JSON.
const QUuid recordsTagA = QUuid::fromString(u"11111111-1111-1111-1111-111111111111");
const QUuid recordsTagB = QUuid::fromString(u"22222222-2222-2222-2222-222222222222");
const QString pageRefusal = QStringLiteral("请使用完整的 HTTPS 视频页面地址。");

// A valid record of a file video with just the keys it needs. The file details sit under "_0"
// inside the name of the case, "file"; the source rows of badRecordsFailToRead break this shape.
QJsonObject recordsVideoJson(const QJsonObject &extra)
{
    QJsonObject json{{"id", "33333333-3333-3333-3333-333333333333"},
                     {"name", "小熊"},
                     {"resumable", false},
                     {"source", QJsonObject{{"file", QJsonObject{{"_0", QJsonObject{{"id", "44444444-4444-4444-4444-444444444444"}, {"size", 99}}}}}}}};
    // Inserting replaces a key that is already there, so a row can swap the whole source as well
    // as add an optional key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// The version is random, so a decision has to copy it from this very review to be accepted.
VideoReview reviewIn(VideoReview::State state)
{
    return {QUuid::createUuid(), state, {}};
}

SharedCacheRequest decision(SharedCacheAction action, std::optional<QUuid> version)
{
    return {QUuid::createUuid(), action, version};
}

} // namespace

// There is no init and no member: every test builds its own values, so the order in which they run
// does not matter.
class LibraryRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void httpsAddressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("complete");
        QTest::newRow("https") << "https://video.example/watch?v=1" << true;
        // QUrl turns the scheme into lower case while parsing, so capitals make no difference to
        // the rule.
        QTest::newRow("capital scheme") << "HTTPS://video.example/" << true;
        QTest::newRow("with port") << "https://video.example:8443/x" << true;
        QTest::newRow("plain http") << "http://video.example/" << false;
        QTest::newRow("empty host") << "https:///path" << false;
        QTest::newRow("user part") << "https://kid@video.example/" << false;
        // The user name is empty here but a password is present, so checking the user name alone
        // would not be enough.
        QTest::newRow("password part") << "https://:secret@video.example/" << false;
        QTest::newRow("relative") << "/watch?v=1" << false;
    }

    void httpsAddressRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, complete);
        QCOMPARE(isCompleteHTTPSAddress(QUrl(address)), complete);
        // The same addresses go through make, which must refuse exactly those that the bare check
        // calls incomplete.
        QCOMPARE(pairingFailureOf([&] { LibraryWebPage::make(QUrl(address)); }), complete ? QString() : pageRefusal);
    }

    void webPagesCheckEveryFrame()
    {
        const QUrl page(u"https://video.example/watch"_qs);
        // The page itself is fine, but one plain http frame is enough to refuse the whole page.
        QCOMPARE(pairingFailureOf([&] { LibraryWebPage::make(page, {QUrl(u"http://player.example/embed"_qs)}); }), pageRefusal);
        const LibraryWebPage built = LibraryWebPage::make(page, {QUrl(u"https://player.example/embed"_qs)});
        // With true the address is compared with the page, with false against the list of frames.
        // The page's address therefore fails as a frame, and the frame's address fails as the
        // page.
        QVERIFY(built.matches(page, true));
        QVERIFY(!built.matches(page, false));
        QVERIFY(built.matches(QUrl(u"https://player.example/embed"_qs), false));
        // One added slash is enough to miss: the address must match as a whole, not by its
        // beginning.
        QVERIFY(!built.matches(QUrl(u"https://player.example/embed/"_qs), false));
        QVERIFY(!built.matches(QUrl(u"https://player.example/embed"_qs), true));
        QCOMPARE(LibraryWebPage::fromJson(built.toJson()), built);
    }

    void legacyTagKeys_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QList<QUuid>>("tagIDs");
        QTest::addColumn<QStringList>("sharedTags");
        QTest::newRow("neither key") << QJsonObject() << QList<QUuid>() << QStringList();
        // An older record holds a single tag id under "category"; it is read as a set of one.
        QTest::newRow("legacy category") << QJsonObject{{"category", recordsTagA.toString(QUuid::WithoutBraces)}}
                                         << QList<QUuid>{recordsTagA} << QStringList();
        // The old and the new key disagree here, and the new one decides. The two are not
        // combined.
        QTest::newRow("tagIDs win over category")
            << QJsonObject{{"category", recordsTagA.toString(QUuid::WithoutBraces)},
                           {"tagIDs", QJsonArray{recordsTagB.toString(QUuid::WithoutBraces)}}}
            << QList<QUuid>{recordsTagB} << QStringList();
        // Four strings become two tags: the spaces are trimmed, the repeated one is dropped, and
        // so is the empty one.
        QTest::newRow("shared tags normalised") << QJsonObject{{"sharedTags", QJsonArray{"动物", "  自然", "动物", ""}}}
                                                << QList<QUuid>() << QStringList{u"动物"_qs, u"自然"_qs};
        QTest::newRow("legacy shared category") << QJsonObject{{"sharedCategory", "  科学 \n"}} << QList<QUuid>()
                                                << QStringList{u"科学"_qs};
    }

    void legacyTagKeys()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QList<QUuid>, tagIDs);
        QFETCH(QStringList, sharedTags);
        const LibraryVideo video = LibraryVideo::fromJson(recordsVideoJson(extra));
        // The video keeps its tag ids as an unordered set, so the expected list is turned into a
        // set before comparing.
        QCOMPARE(video.tagIDs, QSet<QUuid>(tagIDs.begin(), tagIDs.end()));
        QCOMPARE(video.sharedTags, sharedTags);
        const QJsonObject written = video.toJson().toObject();
        // Both current keys are written even when there are no tags, as the "neither key" row
        // shows, while the older names disappear on the first write.
        QVERIFY(written.contains("tagIDs") && written.contains("sharedTags"));
        QVERIFY(!written.contains("category") && !written.contains("sharedCategory"));
        QCOMPARE(LibraryVideo::fromJson(written), video);
    }

    void optionalKeysAreLeftOut()
    {
        const LibraryVideo bare = LibraryVideo::fromJson(recordsVideoJson({}));
        const QJsonObject written = bare.toJson().toObject();
        // An unset optional must leave its key out altogether, instead of writing it with null.
        for (const char *key : {"duration", "sharedFamily", "localReview", "coverID"})
            QVERIFY2(!written.contains(QLatin1String(key)), key);
        QCOMPARE(LibraryVideo::fromJson(written), bare);

        LibraryVideo full = bare;
        // 12.25 has an exact binary form, so the comparison after the round trip needs no
        // tolerance.
        full.duration = 12.25;
        full.sharedFamily = QUuid::createUuid();
        full.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::pending, {{1, 3}}};
        full.coverID = QUuid::createUuid();
        full.tagIDs = {recordsTagA, recordsTagB};
        QCOMPARE(LibraryVideo::fromJson(full.toJson()), full);
    }

    void badRecordsFailToRead_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("message");
        const QJsonObject file{{"_0", QJsonObject{{"id", "44444444-4444-4444-4444-444444444444"}, {"size", 1}}}};
        const QJsonObject web{{"_0", QJsonObject{{"url", "https://a.example"}, {"frames", QJsonArray()}}}};
        QJsonObject noResumable = recordsVideoJson({});
        noResumable.remove("resumable");
        // The source must hold one case. Two cases and none give the same message, so both rows
        // expect it word for word.
        QTest::newRow("source with both cases") << recordsVideoJson({{"source", QJsonObject{{"file", file}, {"web", web}}}})
                                                << "Invalid number of keys found, expected one.";
        QTest::newRow("source with neither case") << recordsVideoJson({{"source", QJsonObject{{"other", 1}}}})
                                                  << "Invalid number of keys found, expected one.";
        // An empty message means that any DecodingError will do, because the wording is not part
        // of this rule.
        QTest::newRow("missing resumable") << noResumable << QString();
        // A size given as the text "1" must be refused, not converted to a number.
        QTest::newRow("size as text") << recordsVideoJson({{"source", QJsonObject{{"file", QJsonObject{{"_0", QJsonObject{
                                             {"id", "44444444-4444-4444-4444-444444444444"}, {"size", "1"}}}}}}}})
                                      << QString();
    }

    void badRecordsFailToRead()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, message);
        try {
            LibraryVideo::fromJson(json);
            QFAIL("read a bad record");
        } catch (const DecodingError &error) {
            // Just DecodingError is caught; an exception of another type leaves the test function
            // and fails the run.
            if (!message.isEmpty())
                QCOMPARE(error.description(), message);
        }
    }

    void indexKeepsItsKeys()
    {
        VideoLibraryIndex index;
        index.tags = {{recordsTagA, u"动物"_qs}};
        index.videos = {LibraryVideo::fromJson(recordsVideoJson({}))};
        // Bookmarks are nested by child and then by video. The position and the time are binary
        // fractions that survive JSON exactly.
        index.bookmarks[QUuid::createUuid()][index.videos[0].id] = VideoBookmark{42.5, true, Date(7.25)};
        const QJsonObject json = index.toJson().toObject();
        // The tags are stored under "categories". The key must stay, or indexes already on disk
        // would no longer be readable.
        QVERIFY(json.contains("categories") && !json.contains("tags"));
        QCOMPARE(VideoLibraryIndex::fromJson(json), index);

        QJsonObject renamed = json;
        // take removes "categories" and returns its value, so the object then holds the same tags
        // under "tags" alone, and reading it must fail.
        renamed.insert("tags", renamed.take("categories"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, VideoLibraryIndex::fromJson(renamed));
    }

    void usesCacheAndTagFilter()
    {
        // The empty page is built without make, which would refuse its address; the cache rule
        // looks at the review and not at the address.
        LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), u"x"_qs, {}, LibraryWebPage{}, std::nullopt, false);
        QVERIFY(!video.usesCache());
        video.localReview = reviewIn(VideoReview::State::pending);
        // A web video without a review does not use the cache. Adding one, even while it is still
        // pending, switches that on.
        QVERIFY(video.usesCache());

        const QSet<QUuid> none;
        const QSet<QUuid> one{recordsTagA};
        QVERIFY(VideoTagFilter<QUuid>::all().matches(none) && VideoTagFilter<QUuid>::all().matches(one));
        QVERIFY(VideoTagFilter<QUuid>::untagged().matches(none) && !VideoTagFilter<QUuid>::untagged().matches(one));
        QVERIFY(VideoTagFilter<QUuid>::tag(recordsTagA).matches(one) && !VideoTagFilter<QUuid>::tag(recordsTagB).matches(one));
    }

    // In UTF-16 the emoji begins with the unit D83D, which is less than FF01, so a plain QString
    // comparison would put it first. Trimming also makes " b" and "b" equal, so five inputs give
    // four tags.
    void normalizedTagsSortByScalar()
    {
        // U+1F600 (a surrogate pair) comes after U+FF01 by scalar value, before it by UTF-16 unit.
        QCOMPARE(normalizedTags({u"\U0001F600"_qs, u"\uFF01"_qs, u" b"_qs, u"a "_qs, u"b"_qs}),
                 (QStringList{u"a"_qs, u"b"_qs, u"\uFF01"_qs, u"\U0001F600"_qs}));
    }

    void reviewDecisions_data()
    {
        using S = VideoReview::State;
        using A = SharedCacheAction;
        QTest::addColumn<S>("from");
        QTest::addColumn<A>("action");
        QTest::addColumn<std::optional<S>>("to");
        // An empty target stands for a refusal, where the state must remain what it was.
        const std::optional<S> refused;
        QTest::newRow("approve pending") << S::pending << A::approve << std::optional(S::approved);
        QTest::newRow("approve failed") << S::failed << A::approve << std::optional(S::approved);
        // Repeating a decision already made is accepted and changes nothing; rejecting twice works
        // the same way below. Switching from one decision to the other is refused.
        QTest::newRow("approve approved") << S::approved << A::approve << std::optional(S::approved);
        QTest::newRow("approve rejected") << S::rejected << A::approve << refused;
        QTest::newRow("approve clear") << S::clear << A::approve << refused;
        QTest::newRow("approve checking") << S::checking << A::approve << refused;
        QTest::newRow("reject pending") << S::pending << A::reject << std::optional(S::rejected);
        QTest::newRow("reject rejected") << S::rejected << A::reject << std::optional(S::rejected);
        QTest::newRow("reject approved") << S::approved << A::reject << refused;
        // A rescan is possible from failed and sends the review back to checking; a pending review
        // has its result and waits for a decision.
        QTest::newRow("rescan failed") << S::failed << A::rescan << std::optional(S::checking);
        QTest::newRow("rescan pending") << S::pending << A::rescan << refused;
        // Download and preview are requests about the cached file, not verdicts, so apply refuses
        // them here.
        QTest::newRow("download") << S::pending << A::download << refused;
        QTest::newRow("preview") << S::failed << A::preview << refused;
    }

    void reviewDecisions()
    {
        QFETCH(VideoReview::State, from);
        QFETCH(SharedCacheAction, action);
        QFETCH(std::optional<VideoReview::State>, to);
        VideoReview review = reviewIn(from);
        // One segment is put in, so the last check can show that a decision leaves the flagged
        // parts alone.
        review.segments = {{1, 2}};
        const VideoReview before = review;
        const QString failure = pairingFailureOf([&] { review.apply(decision(action, review.version)); });
        QCOMPARE(failure, to ? QString() : u"审核状态已变化。"_qs);
        // With a refusal the target is empty, and value_or turns the expectation into the starting
        // state.
        QCOMPARE(review.state, to.value_or(from));
        QCOMPARE(review.segments, before.segments);
    }

    void reviewDecisionsNeedTheirVersion()
    {
        VideoReview review = reviewIn(VideoReview::State::pending);
        // Download would also be refused because of the state. The message about the version shows
        // that the version is checked first, and that leaving it out counts as a mismatch.
        QCOMPARE(pairingFailureOf([&] { review.apply(decision(SharedCacheAction::download, std::nullopt)); }), u"视频版本已变化。"_qs);
        QCOMPARE(pairingFailureOf([&] { review.apply(decision(SharedCacheAction::approve, QUuid::createUuid())); }),
                 u"视频版本已变化。"_qs);
        QCOMPARE(review.state, VideoReview::State::pending);
    }

    void reviewStatesAnswer()
    {
        using S = VideoReview::State;
        // No state is both playable and waiting for a decision. Checking and rejected are neither,
        // so they block playback without asking the parent.
        for (S state : {S::checking, S::clear, S::pending, S::failed, S::approved, S::rejected}) {
            const VideoReview review = reviewIn(state);
            QCOMPARE(review.allowsPlayback(), state == S::clear || state == S::approved);
            QCOMPARE(review.needsParentDecision(), state == S::pending || state == S::failed);
        }
    }

    void flaggedFramesMerge()
    {
        VideoReview review = reviewIn(VideoReview::State::clear);
        // A flagged moment covers two seconds on either side. For second 1 that is -1 to 3, and
        // the start is held at 0.
        review.mergeSegment(1, 100);
        QCOMPARE(review.segments, (QList<ReviewSegment>{{0, 3}}));
        // Second 2 covers 0 to 4, which overlaps 0 to 3, so the segment grows and no second one is
        // added.
        review.mergeSegment(2, 100);
        QCOMPARE(review.segments, (QList<ReviewSegment>{{0, 4}}));
        // Second 10 covers 8 to 12, which does not touch the segment ending at 4, so a new one is
        // appended.
        review.mergeSegment(10, 100);
        QCOMPARE(review.segments, (QList<ReviewSegment>{{0, 4}, {8, 12}}));
        // An earlier moment that arrives late must not stretch or replace the last segment.
        review.mergeSegment(2, 100);
        QCOMPARE(review.segments.last(), (ReviewSegment{8, 12}));
        // The end is held at the duration: 97 to 101 becomes 97 to 100.
        review.mergeSegment(99, 100);
        QCOMPARE(review.segments.last(), (ReviewSegment{97, 100}));
        VideoReview fresh = reviewIn(VideoReview::State::clear);
        fresh.mergeSegment(0, 100);
        QCOMPARE(fresh.segments, (QList<ReviewSegment>{{0, 2}}));

        VideoReview unknownTime = reviewIn(VideoReview::State::clear);
        // NaN must not get into a segment, where every later comparison with it would be false.
        // The moment is still recorded, starting at 0.
        unknownTime.mergeSegment(std::nan(""), 100);
        QCOMPARE(unknownTime.segments.size(), 1);
        QCOMPARE(unknownTime.segments.last().start, 0.0);
    }

    void reviewReadsStrictly()
    {
        const QJsonObject good{{"version", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"state", "approved"}, {"segments", QJsonArray()}};
        QCOMPARE(VideoReview::fromJson(good).state, VideoReview::State::approved);
        QJsonObject unknown = good;
        // A state this code does not know is an error. Mapping it to some default could turn an
        // unread review into a playable one.
        unknown.insert("state", "maybe");
        QVERIFY_THROWS_EXCEPTION(DecodingError, VideoReview::fromJson(unknown));
        // The list is required even when nothing was flagged: an empty array is accepted above, a
        // missing key is not.
        QJsonObject noSegments = good;
        noSegments.remove("segments");
        QVERIFY_THROWS_EXCEPTION(DecodingError, VideoReview::fromJson(noSegments));
    }

    // A review written before the screening named its video track reads without one; a named
    // track is kept through the record.
    void reviewKeepsItsVideoTrack()
    {
        const QJsonObject older{{"version", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"state", "clear"}, {"segments", QJsonArray()}};
        const VideoReview read = VideoReview::fromJson(older);
        QVERIFY(!read.videoTrack);
        // An unset track leaves its key out, so reading and writing an older record does not add
        // one.
        QVERIFY(!read.toJson().toObject().contains("videoTrack"));
        VideoReview screened = read;
        screened.videoTrack = 2;
        QCOMPARE(screened.toJson().toObject().value("videoTrack").toInt(), 2);
        QCOMPARE(VideoReview::fromJson(screened.toJson()), screened);
    }
};

KIVORA_REGISTER_TEST(LibraryRecordsTest)
#include "LibraryRecordsTest.moc"
