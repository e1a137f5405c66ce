// The family video steps of the sync pass on a real cloud folder, the parents' side in
// another process: the free-video catalogue and the stop of a removed video, the parents'
// requests about single videos answered once each, the library report and when it goes out
// again, and each failure row with the steps that still run after it.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// The assignment message of a pass that ran through without a failure and with no child assigned.
// The 0 is part of the text, so tests that compare with it must not call assignChild first.
const QString joinedLine = QStringLiteral("本机已加入家庭，已分配 0 个孩子档案。");
// One entry of the fake player's stops: the reason given to the child, then, after the bar, the
// mark that the watched time was settled.
const QString removedVideo = QStringLiteral("家长已移除这部视频|settle");

// Peer arguments, record names and receipt keys below are all built with this one text form. They
// are compared character for character, so mixing in another UUID format would make lookups miss.
QString idText(const QUuid &id)
{
    return uuidText(id);
}

// Builds a library video with a fresh id. A family makes it a shared video of that family; nullopt
// makes it the computer's own, which the catalogue must never stop.
LibraryVideo makeVideo(const QString &name, std::optional<QUuid> family, LibrarySource source = LibraryWebPage{})
{
    LibraryVideo video;
    video.id = QUuid::createUuid();
    video.name = name;
    video.source = std::move(source);
    // Read back by requestsAreAppliedOnceAndReported, which expects 95.5 in the report; a fraction
    // also shows that the duration is not rounded on the way.
    video.duration = 95.5;
    video.sharedFamily = family;
    video.resumable = true;
    return video;
}

/// The video library's log lines of one scope.
class LibraryLog {
public:
    LibraryLog()
    {
        // The captured list is shared by all instances, so each scope starts by emptying it. Two
        // scopes alive at once would write into the same list.
        lines().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            // While a scope is open, messages of other categories are dropped, not passed on to
            // the previous handler, so a failing test shows no other log output from inside it.
            if (QLatin1String(context.category) == QLatin1String("com.veltrin.kivora.VideoLibrary"))
                lines().append(message);
        });
    }
    // Puts back the handler found at construction. Scopes therefore have to end in the reverse
    // order of their start, which block scopes guarantee.
    ~LibraryLog() { qInstallMessageHandler(m_previous); }

    static QStringList &lines()
    {
        // A static list, because a Qt message handler is a plain function pointer: the lambda may
        // capture nothing and needs storage it can reach without an object.
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler m_previous;
};

/// A computer in a household whose library shows the household's family already.
struct VideoHome : PairingHome {
    // Read once while the home is built. A child assigned later is not in it, so a test that needs
    // the assignment asks the service again, as childrenProgress does.
    MacActivityBinding binding;
    QString family;

    VideoHome()
    {
        // Joining comes first: the binding read on the next line exists only for a computer that
        // belongs to a household, and its optional is dereferenced without a check.
        joinHousehold();
        binding = *awaitCloud(pairing.service().macAssignments(QUuid::fromString(pairing.installation())));
        family = idText(binding.family);
        // Lets tests begin with a library that already shows the right family.
        // catalogueIsAppliedAndRemovedVideosStop resets it to see the pass set it itself.
        videos.family = binding.family;
    }

    // Appends a video and hands back a reference into the list, for setting a cover or an id in
    // place. The reference holds only until the next add, which may move the list's storage;
    // callers that need the video longer take a copy.
    LibraryVideo &add(const QString &name, std::optional<QUuid> shared, LibrarySource source = LibraryWebPage{})
    {
        videos.content->list.append(makeVideo(name, shared, std::move(source)));
        return videos.content->list.last();
    }

    /// The parents' requests: "<video name>=<action>/<request id>[/<version>]" each.
    void request(const QStringList &entries, const QString &key = QStringLiteral("-"))
    {
        // The installation is passed twice: first for the computer whose zone is written, then for
        // the device named inside the record. The "other device" row of videoRequestFailures
        // changes just the second to make the two disagree.
        QStringList command{QStringLiteral("request-videos"), pairing.installation(), family, pairing.installation(), key};
        // The entry is taken by value because it is rewritten: "A=download/r1" becomes the id of A
        // followed by "=download/r1". Videos have to be added before their request is made, since
        // a name not found in the library is sent as it stands.
        for (QString entry : entries) {
            // The name is cut out before the loop changes the entry, so the comparison stays valid
            // while it runs on. If two videos share a name, the later one gets the request.
            const QString name = entry.section(u'=', 0, 0);
            for (const LibraryVideo &video : std::as_const(videos.content->list)) {
                if (video.name == name)
                    entry = idText(video.id) + u'=' + entry.section(u'=', 1);
            }
            command.append(entry);
        }
        parents(command);
    }

    /// The report as the parents read it; none before one was published.
    std::optional<FamilyVideoDeviceReport> report()
    {
        // Asks the parents' process each time, so what comes back has gone through the cloud
        // folder and is not the pairing's own copy in memory.
        const QString json = parents({QStringLiteral("video-report"), pairing.installation()}).value(QStringLiteral("report"));
        if (json == QLatin1String("none"))
            return std::nullopt;
        return FamilyVideoDeviceReport::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    }

    // Returns one video of a freshly read report. It is no void function, so the QtTest macros
    // cannot be used in it; a missing report or name ends the whole test program through qFatal
    // instead.
    ReportedVideo reported(const QString &name)
    {
        const std::optional<FamilyVideoDeviceReport> read = report();
        // The message of the last pass is printed because a pass that failed before the report is
        // the likely reason for its absence.
        if (!read)
            qFatal("no report; the pass said: %s", qPrintable(pairing.assignmentMessageText()));
        for (const ReportedVideo &video : read->videos) {
            if (video.name == name)
                return video;
        }
        qFatal("%s is not in the report", qPrintable(name));
        return {};
    }

    // The computer's stored memory of handled requests, from video id to the id of the last
    // request applied. The key holds both family and installation, so another household or device
    // starts with none.
    QVariantMap receipts() { return defaults.dictionary(MacPairing::videoReceiptsKey(binding.family, binding.installation)); }
};

} // namespace

// The tests share one pattern: build a home, arrange the fakes, the parents' records or a cloud
// fault, run a pass to its end, then compare what the fakes recorded with what the parents can
// read. Each test, and each data row, builds its own home, so nothing carries over. Only
// aStaleRunAppliesAndReportsNothing calls the request step directly.
class MacPairingVideoTest : public QObject {
    Q_OBJECT

private slots:
    // LibraryLog can catch only what the category filter lets through, so the info level is
    // switched on before the first test.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("com.veltrin.kivora.VideoLibrary.info=true")); }

    // Runs four passes over one home: an unpublished catalogue, a published revision 3, and two
    // passes with that revision unchanged. Each block opens its own log scope, so its expected
    // lines are those of its own passes.
    void catalogueIsAppliedAndRemovedVideosStop()
    {
        VideoHome home;
        home.videos.family.reset();
        // This video is never added to the library; only the player holds it. The stop is thus
        // decided by the player's selection and the catalogue, not by the library's list.
        const LibraryVideo watched = makeVideo(QStringLiteral("小猪"), home.binding.family);
        home.player.selected = watched;
        {
            LibraryLog log;
            // Nothing published: the family's empty catalogue is applied and a child watching
            // one of the family's shared videos is stopped, the watched time settled.
            awaitPass(home.pairing.refresh());
            QVERIFY(home.videos.applied);
            QCOMPARE(*home.videos.applied, FamilyVideoCatalog::empty(home.binding.family));
            QCOMPARE(home.videos.family, std::optional<QUuid>(home.binding.family));
            QCOMPARE(home.player.stops, QStringList{removedVideo});
            QCOMPARE(log.lines(), QStringList{QStringLiteral("家庭免费视频目录已更新，修订 0，共 0 部")});
            QCOMPARE(home.pairing.assignmentMessageText(), joinedLine);
            // A lower bound, because this test fixes only that the library was reloaded, not how
            // often one pass does it.
            QVERIFY(home.videos.reloads >= 1);
        }
        {
            LibraryLog log;
            home.parents({QStringLiteral("publish-videos"), home.pairing.installation(), home.family, QStringLiteral("3"),
                          idText(watched.id), idText(QUuid::createUuid())});
            awaitPass(home.pairing.refresh());
            // The watched video's id is one of the two published, hence the count of 2 in the log
            // line and the stop count that stays at one.
            QCOMPARE(home.videos.applied->revision, 3);
            QCOMPARE(log.lines(), QStringList{QStringLiteral("家庭免费视频目录已更新，修订 3，共 2 部")});
            QCOMPARE(home.player.stops.size(), 1);
        }
        {
            LibraryLog log;
            // Unchanged: no log line, but the removed-video check still runs; the computer's
            // own videos are never stopped here.
            home.player.selected = makeVideo(QStringLiteral("自己的视频"), std::nullopt);
            awaitPass(home.pairing.refresh());
            QCOMPARE(home.player.stops.size(), 1);
            // A new video with a new id, shared by the family but not in revision 3. It must be
            // stopped although the catalogue did not change in this pass.
            home.player.selected = makeVideo(QStringLiteral("已移除"), home.binding.family);
            awaitPass(home.pairing.refresh());
            QCOMPARE(home.player.stops, (QStringList{removedVideo, removedVideo}));
            // Covers both passes of this block: neither the own video nor the second stop may
            // bring a new catalogue line.
            QVERIFY(log.lines().isEmpty());
        }
    }

    // The message column is compared as a beginning. The two cloud rows give only the step's name,
    // since the rest of their text comes from the cloud error; the other rows give the reason too.
    void freeVideoFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("familyCleared");
        QTest::addColumn<bool>("retryWaiting");
        QTest::newRow("catalogue of another family") << QStringLiteral("other family")
                                                     << QStringLiteral("免费视频同步：视频库与当前家庭不匹配。") << false
                                                     << false;
        QTest::newRow("library closed with its problem")
            << QStringLiteral("closed") << QStringLiteral("免费视频同步：视频库需要修复。") << false << false;
        // Differs from the row above only in leaving the library's problem unset, so the general
        // text about opening the library takes the place of the problem.
        QTest::newRow("no library") << QStringLiteral("none") << QStringLiteral("免费视频同步：无法打开视频库") << false
                                    << false;
        // The one row with a delay in its cloud error, and the one that expects a retry to be
        // waiting.
        QTest::newRow("catalogue read busy") << QStringLiteral("busy") << QStringLiteral("免费视频同步：") << false << true;
        // Losing access to the zone is the one failure here that also takes the family away from
        // the library, counted as one clear.
        QTest::newRow("catalogue zone lost (10)") << QStringLiteral("lost") << QStringLiteral("免费视频同步：") << true
                                                  << false;
    }

    // The setup gives each later step something to do: a selected video to stop, a request to
    // apply and a library to report. That these do not happen then shows the steps were skipped,
    // not that they had no work.
    void freeVideoFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, familyCleared);
        QFETCH(bool, retryWaiting);
        VideoHome home;
        home.assignChild(QStringLiteral("小明"));
        // With the cache open, the request for 恐龙 would reach it, so the empty call list below
        // means that the request step did not run.
        home.videos.cacheOpen = true;
        home.add(QStringLiteral("恐龙"), home.binding.family);
        home.request({QStringLiteral("恐龙=download/") + idText(QUuid::createUuid())});
        // No catalogue with this video is published in any row, so the removed-video check would
        // stop it if it ran.
        home.player.selected = makeVideo(QStringLiteral("小猪"), home.binding.family);
        const QString catalogue = QStringLiteral("videos-") + home.family;
        if (fault == QLatin1String("other family")) {
            // Published into this computer's own zone but under a random family id, so the record
            // is found and then fails the comparison with the binding's family.
            home.parents({QStringLiteral("publish-videos"), home.pairing.installation(), idText(QUuid::createUuid()),
                          QStringLiteral("1")});
        } else if (fault == QLatin1String("closed")) {
            home.videos.open = false;
            home.videos.problem = QStringLiteral("视频库需要修复。");
        } else if (fault == QLatin1String("none")) {
            home.videos.open = false;
        } else {
            // Both cloud rows fail the same catalogue read and differ in code and delay: busy is
            // ServiceUnavailable with 30 seconds, lost is PermissionFailure with no delay. The
            // fault is tied to the computer's account, as the parents read the same folder.
            home.faults.failRecord(CloudOperation::FetchRecords, catalogue,
                                   fault == QLatin1String("busy") ? CloudErrorCode::ServiceUnavailable
                                                                  : CloudErrorCode::PermissionFailure,
                                   fault == QLatin1String("busy") ? std::optional<double>(30) : std::nullopt, 1,
                                   home.computerAccount);
        }

        awaitPass(home.pairing.refresh());
        QVERIFY2(home.pairing.assignmentMessageText().startsWith(message), qPrintable(home.pairing.assignmentMessageText()));
        QCOMPARE(home.videos.clears, familyCleared ? 1 : 0);
        QCOMPARE(home.pairing.retryWaiting(), retryWaiting);
        // No removed-video stop, no request applied and no report; the subscription step ran.
        QVERIFY(home.player.stops.isEmpty());
        QVERIFY(home.videos.videoCache.calls.isEmpty());
        QVERIFY(!home.report());
        // Checked beside the parents' view: a report kept in memory but never published would make
        // later passes believe that it had gone out.
        QVERIFY(!home.pairing.lastVideoReport());
        QVERIFY(home.pairing.subscribed());
    }

    // Three passes over one request record. The first applies, fails, or leaves each request
    // alone; the second sees the same record; the third sees new and repeated request ids. The
    // cache's calls show what was carried out, the receipts and the report what was remembered.
    void requestsAreAppliedOnceAndReported()
    {
        VideoHome home;
        FakeVideoCache &cache = home.videos.videoCache;
        home.videos.cacheOpen = true;
        const QUuid bVersion = QUuid::createUuid();
        const QUuid eVersion = QUuid::createUuid();
        home.add(QStringLiteral("A"), home.binding.family);
        home.add(QStringLiteral("B"), home.binding.family);
        // C has no request and belongs to no family. It still has to appear in the report, marked
        // as not shared.
        home.add(QStringLiteral("C"), std::nullopt, VaultMedia{QUuid::createUuid(), 1234});
        // D is shared by some other family. Its request must not reach the cache and the video
        // must not appear in the report.
        home.add(QStringLiteral("D"), QUuid::createUuid());
        // A copy, because the review and the later checks need the id after the reference from add
        // has gone.
        const LibraryVideo e = home.add(QStringLiteral("E"), home.binding.family);
        cache.failures.insert(QStringLiteral("B"), QStringLiteral("视频版本已变化。"));
        // The pending version is the one the preview request names below; any other version would
        // have the request refused.
        cache.reviews.insert(e.id, VideoReview{eVersion, VideoReview::State::pending});
        const QString r1 = idText(QUuid::createUuid());
        const QString r2 = idText(QUuid::createUuid());
        const QString r4 = idText(QUuid::createUuid());
        const QString r5 = idText(QUuid::createUuid());
        home.request({QStringLiteral("A=download/") + r1, QStringLiteral("B=approve/") + r2 + u'/' + idText(bVersion),
                      QStringLiteral("D=remove/") + r4, QStringLiteral("E=preview/") + r5 + u'/' + idText(eVersion)});
        // Taken before the pass and compared afterwards, so files that were already in the folder
        // do not matter. Hidden entries count too, as a leftover could be one.
        const QStringList temporaryBefore =
            QDir(AppPaths::privateTempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        awaitPass(home.pairing.refresh());
        QCOMPARE(home.pairing.assignmentMessageText(), joinedLine);
        // Another family's video is left alone; a failing request does not stop the next one.
        QCOMPARE(cache.calls, (QStringList{QStringLiteral("download A"), QStringLiteral("approve B"),
                                           QStringLiteral("review copy ") + eVersion.toString(QUuid::WithoutBraces)}));
        QCOMPARE(home.parents({QStringLiteral("video-preview"), home.pairing.installation(), idText(eVersion)})
                     .value(QStringLiteral("preview")),
                 QStringLiteral("4096"));
        // No plain copy of the video was left: the parts were decrypted into their own upload
        // files, each gone once saved.
        QCOMPARE(QDir(AppPaths::privateTempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 temporaryBefore);
        // The two are A and E. B failed and D was left alone, and neither may leave a receipt: a
        // receipt for B would prevent the retry in the next pass.
        QCOMPARE(home.receipts().keys().size(), 2);

        const std::optional<FamilyVideoDeviceReport> report = home.report();
        QVERIFY(report);
        QCOMPARE(report->family, home.binding.family);
        QCOMPARE(report->device, home.binding.installation);
        QStringList names;
        for (const ReportedVideo &video : report->videos)
            names.append(video.name);
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E")}));
        // The copy kept in memory has to equal the published one in full, because later passes
        // compare against it to decide whether to publish.
        QCOMPARE(report, home.pairing.lastVideoReport());
        const ReportedVideo a = home.reported(QStringLiteral("A"));
        QCOMPARE(a.appliedRequest, std::optional<QUuid>(QUuid::fromString(r1)));
        QVERIFY(!a.failedRequest && !a.requestError);
        QCOMPARE(a.tags, QStringList{QStringLiteral("标签-A")});
        QCOMPARE(a.duration, std::optional<double>(95.5));
        QVERIFY(a.shared && a.resumable);
        const ReportedVideo b = home.reported(QStringLiteral("B"));
        QVERIFY(!b.appliedRequest);
        QCOMPARE(b.failedRequest, std::optional<QUuid>(QUuid::fromString(r2)));
        QCOMPARE(b.requestError, std::optional<QString>(QStringLiteral("视频版本已变化。")));
        QVERIFY(!home.reported(QStringLiteral("C")).shared);
        QCOMPARE(home.reported(QStringLiteral("E")).review,
                 (std::optional<VideoReview>(VideoReview{eVersion, VideoReview::State::pending})));

        // The same record again: the applied requests are not applied twice and stay reported,
        // the failing one is tried again; the unchanged report is not written again.
        const Date published = home.pairing.lastVideoReport()->observedAt;
        cache.calls.clear();
        awaitPass(home.pairing.refresh());
        // A and E have receipts with the same request ids and are skipped. B has none, so it is
        // tried again and fails in the same way, which leaves its part of the report unchanged.
        QCOMPARE(cache.calls, QStringList{QStringLiteral("approve B")});
        // An unchanged report is kept for 90 seconds, as reportGoesOutWhenChangedOrAfter90Seconds
        // shows. This test uses the running clock, so it relies on the two passes being closer
        // together than that.
        QCOMPARE(home.pairing.lastVideoReport()->observedAt, published);
        QCOMPARE(home.report()->observedAt, published);

        // A new request for a receipted video is applied and its receipt replaced; the one that
        // failed before now succeeds and is reported applied without its old error.
        cache.calls.clear();
        // Without the injected failure, the repeated request r2 for B can now succeed.
        cache.failures.clear();
        const QString r6 = idText(QUuid::createUuid());
        // A gets the new id r6, while B and E repeat r2 and r5. A new id makes a request new even
        // for a receipted video; the repeated r5 must not produce a second review copy.
        home.request({QStringLiteral("A=pause/") + r6, QStringLiteral("B=approve/") + r2 + u'/' + idText(bVersion),
                      QStringLiteral("E=preview/") + r5 + u'/' + idText(eVersion)});
        awaitPass(home.pairing.refresh());
        QCOMPARE(cache.calls, (QStringList{QStringLiteral("pause A"), QStringLiteral("approve B")}));
        // One receipt is kept per video, so r6 stands in the place of r1. The first list entry is
        // A, the first video added.
        QCOMPARE(home.receipts().value(idText(home.videos.content->list[0].id)).toString(), r6);
        const ReportedVideo retried = home.reported(QStringLiteral("B"));
        QCOMPARE(retried.appliedRequest, std::optional<QUuid>(QUuid::fromString(r2)));
        QVERIFY(!retried.failedRequest && !retried.requestError);
    }

    // Follows one shared video and one held-back version through the parents' side: thumbnail,
    // download, an interrupted preview in both directions, approval, and removal of the preview.
    // The passes depend on one another, so their order cannot be changed.
    void theParentsPhoneDrivesTheComputersVideos()
    {
        VideoHome home;
        FakeVideoCache &cache = home.videos.videoCache;
        home.videos.cacheOpen = true;
        FakeLibrary &library = *home.videos.content;
        // The parents share a video with the family; the computer holds it under the same id.
        const QUuid sharedID = QUuid::createUuid();
        QCOMPARE(home.parents({QStringLiteral("share-video"), idText(sharedID), QStringLiteral("701"),
                               QStringLiteral("恐龙"), QStringLiteral("800000000")})
                     .value(QStringLiteral("revision")),
                 QStringLiteral("1"));
        // The next add may move the library's videos: nothing keeps a reference past it.
        const QUuid sharedCover = QUuid::createUuid();
        LibraryVideo &shared = home.add(QStringLiteral("恐龙"), home.binding.family);
        // Replaces the random id from makeVideo with the one the parents shared, since their later
        // request names the video by that id.
        shared.id = sharedID;
        shared.coverID = sharedCover;
        library.covers.insert(sharedCover, coverPicture(Qt::red));
        const LibraryVideo held = home.add(QStringLiteral("待审"), home.binding.family);
        const QUuid version = QUuid::createUuid();
        cache.reviews.insert(held.id, VideoReview{version, VideoReview::State::pending});
        // A review copy of 40 MiB, different in every part.
        cache.previewBytes.resize(40 * 1024 * 1024);
        // The byte value steps up every 4099 bytes and repeats after 4099 × 256 = 1,049,344 bytes,
        // which is 768 more than 1 MiB. Pieces cut at whole MiB therefore do not look alike: the
        // copy begins with 0, the piece at 1 MiB with 255. Lost or swapped parts would change the
        // digest.
        for (qsizetype index = 0; index < cache.previewBytes.size(); ++index)
            cache.previewBytes[index] = char((index / 4099) & 0xff);

        // The parents' phone reads the report with the cover's thumbnail.
        awaitPass(home.pairing.refresh());
        PeerAnswer read = home.parents({QStringLiteral("video-report"), home.pairing.installation()});
        // Each answer reads video id, cover id and whether the picture was valid. The second video
        // has no cover, so one entry is expected.
        QCOMPARE(read.values(QStringLiteral("thumbnail")),
                 QStringList{idText(sharedID) + u':' + idText(sharedCover) + QStringLiteral(":valid")});
        QCOMPARE(read.value(QStringLiteral("requests")), QStringLiteral("0"));

        // It asks for the shared video and for a preview of the held-back version; the
        // computer's pass carries both out, the preview's second part lost on the way.
        const QString download = home.parents({QStringLiteral("send-request"), home.pairing.installation(),
                                               idText(sharedID), QStringLiteral("download")})
                                     .value(QStringLiteral("request"));
        home.parents({QStringLiteral("send-request"), home.pairing.installation(), idText(held.id),
                      QStringLiteral("preview"), idText(version)});
        // Parts are numbered from 0, so the name ending in 1 is the second part. The same prefix
        // serves the upload fault here and the download fault further down.
        const QString part = QStringLiteral("video-review-") + idText(version) + QStringLiteral("-part-");
        home.faults.failRecord(CloudOperation::ModifyRecords, part + u'1', CloudErrorCode::NetworkFailure);
        awaitPass(home.pairing.refresh());
        QCOMPARE(cache.calls, (QStringList{QStringLiteral("download 恐龙"), QStringLiteral("review copy ") + version.toString(QUuid::WithoutBraces)}));
        QVERIFY(home.reported(QStringLiteral("待审")).failedRequest);
        // The first part alone must not be offered: the parents see no preview until the whole
        // copy is there.
        QCOMPARE(home.parents({QStringLiteral("video-preview"), home.pairing.installation(), idText(version)})
                     .value(QStringLiteral("preview")),
                 QStringLiteral("none"));
        // The next pass resumes the upload.
        awaitPass(home.pairing.refresh());
        // The failed request left no receipt, so the next pass took it up again without a new
        // request from the parents, and its error is gone from the report.
        QVERIFY(!home.reported(QStringLiteral("待审")).failedRequest);
        QCOMPARE(home.reported(QStringLiteral("恐龙")).appliedRequest, std::optional<QUuid>(QUuid::fromString(download)));

        // The phone's download is cut off in the middle and asked again: the same bytes.
        home.faults.failRecord(CloudOperation::FetchRecords, part + u'1', CloudErrorCode::NetworkFailure);
        // tryParents hands back the failure instead of requiring success; the cut-off download has
        // to fail openly and not return a shorter preview.
        QVERIFY(!home.tryParents({QStringLiteral("video-preview"), home.pairing.installation(), idText(version)}).ok);
        const PeerAnswer preview =
            home.parents({QStringLiteral("video-preview"), home.pairing.installation(), idText(version)});
        QCOMPARE(preview.value(QStringLiteral("preview")), QString::number(cache.previewBytes.size()));
        // The size alone would also fit parts in the wrong order or with wrong content; the digest
        // shows that the bytes are the same.
        QCOMPARE(preview.value(QStringLiteral("digest")), QString::fromLatin1(Crypto::sha256(cache.previewBytes).toHex()));

        // The parents approve; the pass applies the decision and reports it, and once the report
        // no longer has the version waiting, its preview is removed.
        const QString approve = home.parents({QStringLiteral("send-request"), home.pairing.installation(),
                                              idText(held.id), QStringLiteral("approve"), idText(version)})
                                    .value(QStringLiteral("request"));
        // Drops the calls of the earlier passes, so the comparison below also shows that the
        // download already applied is not repeated.
        cache.calls.clear();
        awaitPass(home.pairing.refresh());
        QCOMPARE(cache.calls, QStringList{QStringLiteral("approve 待审")});
        QCOMPARE(home.reported(QStringLiteral("待审")).appliedRequest, std::optional<QUuid>(QUuid::fromString(approve)));
        // The test itself moves the review on to approved. The next pass then reports that the
        // version is no longer waiting, and that is what removes its preview.
        cache.reviews.insert(held.id, VideoReview{version, VideoReview::State::approved});
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.parents({QStringLiteral("video-preview"), home.pairing.installation(), idText(version)})
                     .value(QStringLiteral("preview")),
                 QStringLiteral("none"));
        // A decision about a version that no longer waits is refused on the phone.
        const HouseholdPeerProcess::Result late = home.tryParents({QStringLiteral("send-request"), home.pairing.installation(),
                                                                   idText(held.id), QStringLiteral("reject"), idText(version)});
        QVERIFY(!late.ok);
        // No pass runs after this request: the refusal comes from the parents' process itself,
        // which compares the version with the reported review.
        QVERIFY2(late.failure.contains(QStringLiteral("审核状态已变化。")), qPrintable(late.failure));
    }

    // The error column has two roles. In the rows "its problem", "refused by the cache" and
    // "preview copy gone" the test feeds the text to a fake and expects it back unchanged; in the
    // others the text must come from the tested code. The prepared column says whether the cache
    // was asked for a review copy before the failure.
    void failingRequestsAreReported_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("prepared");
        // A missing version, an approved copy and a different version are all refused with this
        // text, before any copy is prepared.
        const QString changed = QStringLiteral("审核版本已变化。");
        QTest::newRow("no cache, its problem") << QStringLiteral("no cache, problem") << QStringLiteral("download")
                                               << QStringLiteral("缓存目录无法打开。") << false;
        QTest::newRow("no cache") << QStringLiteral("no cache") << QStringLiteral("remove")
                                  << QStringLiteral("电脑缓存暂时不可用。") << false;
        QTest::newRow("refused by the cache") << QStringLiteral("refused") << QStringLiteral("download")
                                              << QStringLiteral("暂时无法创建缓存任务。") << false;
        QTest::newRow("preview without version") << QStringLiteral("no version") << QStringLiteral("preview") << changed
                                                 << false;
        QTest::newRow("preview of an approved copy") << QStringLiteral("approved") << QStringLiteral("preview") << changed
                                                     << false;
        QTest::newRow("preview of another version") << QStringLiteral("other version") << QStringLiteral("preview")
                                                    << changed << false;
        QTest::newRow("preview copy gone") << QStringLiteral("prepare fails") << QStringLiteral("preview")
                                           << QStringLiteral("审核视频已变化。") << true;
        QTest::newRow("preview upload refused") << QStringLiteral("empty file") << QStringLiteral("preview")
                                                << QStringLiteral("审核文件为空。") << true;
    }

    // Sets up one failure per row around a single video V and its single request, then checks that
    // the failure is reported for that request, leaves no receipt and leaves no preview behind.
    void failingRequestsAreReported()
    {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        QFETCH(QString, error);
        QFETCH(bool, prepared);
        VideoHome home;
        FakeVideoCache &cache = home.videos.videoCache;
        // Matches both rows that begin with "no cache"; the next condition gives a problem text to
        // just one of them.
        home.videos.cacheOpen = !setup.startsWith(QLatin1String("no cache"));
        if (setup == QLatin1String("no cache, problem"))
            home.videos.cacheTrouble = error;
        const LibraryVideo video = home.add(QStringLiteral("V"), home.binding.family);
        const QUuid version = QUuid::createUuid();
        // The default state is failed, not pending: the last two rows get as far as preparing the
        // copy with it, so a preview is allowed for a failed review as well. An approved one is
        // refused.
        cache.reviews.insert(video.id, VideoReview{setup == QLatin1String("other version") ? QUuid::createUuid() : version,
                                                   setup == QLatin1String("approved") ? VideoReview::State::approved
                                                                                      : VideoReview::State::failed});
        if (setup == QLatin1String("refused"))
            cache.failures.insert(QStringLiteral("V"), error);
        if (setup == QLatin1String("prepare fails"))
            cache.prepareFailure = error;
        if (setup == QLatin1String("empty file"))
            cache.previewBytes.clear();
        const QString requestID = idText(QUuid::createUuid());
        // For "no version" the last part is left out, so the entry ends after the request id. The
        // rows for download and remove carry a version too, and it does not change their result.
        home.request({QStringLiteral("V=") + action + u'/' + requestID
                      + (setup == QLatin1String("no version") ? QString() : u'/' + idText(version))});

        awaitPass(home.pairing.refresh());
        // A request that fails belongs to its video in the report. The pass itself counts as
        // successful, so its message stays the ordinary one.
        QCOMPARE(home.pairing.assignmentMessageText(), joinedLine);
        const ReportedVideo reported = home.reported(QStringLiteral("V"));
        QCOMPARE(reported.failedRequest, std::optional<QUuid>(QUuid::fromString(requestID)));
        QCOMPARE(reported.requestError, std::optional<QString>(error));
        QVERIFY(!reported.appliedRequest);
        // Without a receipt the request stays open and can be tried again in a later pass.
        QVERIFY(home.receipts().isEmpty());
        // Tells refusals before the copy was asked for, 0, from failures while preparing or
        // uploading it, 1.
        QCOMPARE(cache.reviewCopies, prepared ? 1 : 0);
        QCOMPARE(home.parents({QStringLiteral("video-preview"), home.pairing.installation(), idText(version)})
                     .value(QStringLiteral("preview")),
                 QStringLiteral("none"));
    }

    // One wrong value spoils the whole stored dictionary. The receipt for A is right, but the
    // number 7 stored for B makes both count as missing.
    void receiptsThatAreNotAllTextsCountAsNone()
    {
        VideoHome home;
        home.videos.cacheOpen = true;
        const LibraryVideo a = home.add(QStringLiteral("A"), home.binding.family);
        const LibraryVideo b = home.add(QStringLiteral("B"), home.binding.family);
        const QString r1 = idText(QUuid::createUuid());
        const QString r2 = idText(QUuid::createUuid());
        home.request({QStringLiteral("A=download/") + r1, QStringLiteral("B=download/") + r2});
        // The receipt for A carries exactly the request id just sent. Read on its own, it would
        // have suppressed the download of A, so seeing that call proves the dictionary was dropped
        // as a whole.
        home.defaults.set(MacPairing::videoReceiptsKey(home.binding.family, home.binding.installation),
                          QVariantMap{{idText(a.id), r1}, {idText(b.id), 7}});
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.videos.videoCache.calls, (QStringList{QStringLiteral("download A"), QStringLiteral("download B")}));
        // Applying the requests writes the dictionary anew with texts, so the next pass can read
        // it again.
        QCOMPARE(home.receipts(), (QVariantMap{{idText(a.id), r1}, {idText(b.id), r2}}));
    }

    // The applied column is true only where the failure comes after the requests were carried out,
    // when the report is written. A retry is expected for the two cloud errors, which carry a
    // delay of 20 seconds.
    void videoRequestFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("retryWaiting");
        QTest::newRow("requests of another computer") << QStringLiteral("other device")
                                                      << QStringLiteral("视频状态同步：视频缓存请求与设备不匹配。") << false
                                                      << false;
        QTest::newRow("requests read busy") << QStringLiteral("read busy") << QStringLiteral("视频状态同步：") << false
                                            << true;
        QTest::newRow("playback service fails") << QStringLiteral("playback") << QStringLiteral("视频状态同步：局域网播放无法启动。")
                                                << false << false;
        QTest::newRow("report refused (rate limit)") << QStringLiteral("publish") << QStringLiteral("视频状态同步：") << true
                                                     << true;
    }

    // Unlike in failingRequestsAreReported, the step as a whole fails here: the message names it,
    // no report appears, and the subscription step must still run.
    void videoRequestFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, applied);
        QFETCH(bool, retryWaiting);
        VideoHome home;
        home.assignChild(QStringLiteral("小明"));
        home.videos.cacheOpen = true;
        home.add(QStringLiteral("A"), home.binding.family);
        home.request({QStringLiteral("A=download/") + idText(QUuid::createUuid())});
        if (fault == QLatin1String("other device")) {
            // Replaces the record just written with one naming a random device. The zone stays
            // that of this computer, so the record is read and then refused.
            home.parents({QStringLiteral("request-videos"), home.pairing.installation(), home.family,
                          idText(QUuid::createUuid()), QStringLiteral("-")});
        } else if (fault == QLatin1String("read busy")) {
            home.faults.failRecord(CloudOperation::FetchRecords, QStringLiteral("video-cache-requests-") + home.family,
                                   CloudErrorCode::ServiceUnavailable, 20, 1, home.computerAccount);
        } else if (fault == QLatin1String("playback")) {
            home.videos.playbackFailure = QStringLiteral("局域网播放无法启动。");
        } else {
            // The fault is tied to the report's record, so reading and applying the requests is
            // not disturbed.
            home.faults.failRecord(CloudOperation::ModifyRecords,
                                   QStringLiteral("video-library-") + home.family,
                                   CloudErrorCode::RequestRateLimited, 20, 1, home.computerAccount);
        }

        awaitPass(home.pairing.refresh());
        QVERIFY2(home.pairing.assignmentMessageText().startsWith(message), qPrintable(home.pairing.assignmentMessageText()));
        QCOMPARE(home.videos.videoCache.calls.size(), applied ? 1 : 0);
        // When the report cannot be written, the receipt is already stored. The work done is thus
        // remembered, and a retry of the pass need not apply the request again.
        QCOMPARE(home.receipts().size(), applied ? 1 : 0);
        QCOMPARE(home.pairing.retryWaiting(), retryWaiting);
        // Holds for the refused report too: it is remembered only once it has been saved,
        // otherwise the next pass would take it for published.
        QVERIFY(!home.pairing.lastVideoReport());
        if (fault == QLatin1String("other device")) {
            // The parents' own read refuses that record as well.
            const HouseholdPeerProcess::Result read =
                home.tryParents({QStringLiteral("video-report"), home.pairing.installation()});
            QVERIFY(!read.ok && read.failure.contains(QStringLiteral("视频缓存请求与设备不匹配。")));
        } else {
            // Only the other rows can ask this: with a record of another device the parents' read
            // itself fails, and report needs a successful answer.
            QVERIFY(!home.report());
        }
        QVERIFY(home.pairing.subscribed());
    }

    // Calls the request step directly, with a request waiting that a valid run would apply. Each
    // of the three calls breaks one condition: the version, the family shown, and the open
    // library.
    void aStaleRunAppliesAndReportsNothing()
    {
        VideoHome home;
        home.videos.cacheOpen = true;
        home.add(QStringLiteral("A"), home.binding.family);
        home.request({QStringLiteral("A=download/") + idText(QUuid::createUuid())});
        // One less than the current version stands for a run begun before the pairing last
        // changed.
        awaitCloud(home.pairing.syncVideoRequests(home.binding, home.pairing.version() - 1));
        QVERIFY(home.videos.videoCache.calls.isEmpty());
        // The playback service was not given a key either, so the run ended before that step and
        // not just before the cache calls.
        QVERIFY(home.videos.playbackKeys.isEmpty());
        QVERIFY(!home.report());
        // A library showing another family, or none open, ends the run before any read.
        home.videos.family = QUuid::createUuid();
        awaitCloud(home.pairing.syncVideoRequests(home.binding, home.pairing.version()));
        // The right family is put back so that the closed library is the only reason left for the
        // next call to stop.
        home.videos.family = home.binding.family;
        home.videos.open = false;
        awaitCloud(home.pairing.syncVideoRequests(home.binding, home.pairing.version()));
        QVERIFY(home.videos.videoCache.calls.isEmpty());
        QVERIFY(!home.report());
    }

    // Moves a manual clock to show the two reasons for publishing: 90 seconds passed, or the
    // content changed. The counts of cover reads show that thumbnails are made only for covers not
    // sent before.
    void reportGoesOutWhenChangedOrAfter90Seconds()
    {
        ManualClock clock(800000000.0);
        // Installed before the home is built, so that the join and the passes all read the manual
        // time. Being declared earlier, the clock also outlives the home.
        ScopedClock installed(clock);
        VideoHome home;
        FakeLibrary &library = *home.videos.content;
        const QUuid coverA = QUuid::createUuid();
        const QUuid coverB = QUuid::createUuid();
        home.add(QStringLiteral("A"), home.binding.family).coverID = coverA;
        home.add(QStringLiteral("B"), std::nullopt, VaultMedia{QUuid::createUuid(), 777}).coverID = coverB;
        // A copy that serves for its id; the list entry itself gets another cover further down.
        const LibraryVideo a = library.list[0];
        library.covers.insert(coverA, coverPicture(Qt::red));
        library.covers.insert(coverB, coverPicture(Qt::green));
        home.videos.cacheTrouble = QStringLiteral("缓存目录无法打开。");

        awaitPass(home.pairing.refresh());
        std::optional<FamilyVideoDeviceReport> first = home.report();
        QVERIFY(first);
        // Without a cache: a web video is unavailable with the cache's problem, a vault video
        // imported with its plaintext size; every video with a cover has a thumbnail.
        QCOMPARE(first->videos[0].cache, (ReportedVideoCache{ReportedCachePhase::unavailable, 0, 0, home.videos.cacheTrouble}));
        // The vault video needs no cache: its 777 is the plaintext size given to VaultMedia above,
        // and the cache's problem is not reported for it.
        QCOMPARE(first->videos[1].cache, (ReportedVideoCache{ReportedCachePhase::imported, 777, 0, std::nullopt}));
        QCOMPARE(*first->thumbnailVersions, (QMap<QUuid, QUuid>{{a.id, coverA}, {library.list[1].id, coverB}}));
        const PeerAnswer thumbnails = home.parents({QStringLiteral("video-report"), home.pairing.installation()});
        QCOMPARE(thumbnails.values(QStringLiteral("thumbnail")).size(), 2);
        QVERIFY(thumbnails.values(QStringLiteral("thumbnail")).contains(idText(a.id) + u':' + idText(coverA) + QStringLiteral(":valid")));
        QCOMPARE(library.coverReads.value(coverA), 1);

        // 89 seconds after the first report nothing goes out. One more second makes exactly 90,
        // which is enough, so the limit itself is included.
        clock.advance(89);
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.report()->observedAt, first->observedAt);
        clock.advance(1);
        awaitPass(home.pairing.refresh());
        const Date second = home.report()->observedAt;
        QCOMPARE(second.secondsSince(first->observedAt), 90.0);
        QCOMPARE(home.pairing.lastVideoReport()->observedAt, second);
        // The thumbnails had not changed: no cover was read again.
        QCOMPARE(library.coverReads.value(coverA), 1);

        // A new cover goes out with the next pass, and only that cover is read.
        const QUuid newCover = QUuid::createUuid();
        library.covers.insert(newCover, coverPicture(Qt::blue));
        library.list[0].coverID = newCover;
        // Only one second has passed since the last report, so it is the changed cover and not the
        // time that sends the next one.
        clock.advance(1);
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.report()->thumbnailVersions->value(a.id), newCover);
        QCOMPARE(library.coverReads.value(newCover), 1);
        // The unchanged cover of B keeps its count of one although the report was written again.
        QCOMPARE(library.coverReads.value(coverB), 1);

        // A video whose copy may not be played has no thumbnail version.
        home.videos.cacheOpen = true;
        home.videos.videoCache.blocked.insert(a.id);
        clock.advance(1);
        awaitPass(home.pairing.refresh());
        QVERIFY(!home.report()->thumbnailVersions->contains(a.id));

        // A re-binding forgets the last report and stops family sharing.
        const int clears = home.videos.clears;
        // Clears are compared with the count just before, so earlier passes do not matter.
        home.pairing.rebindProfiles();
        QVERIFY(!home.pairing.lastVideoReport());
        QCOMPARE(home.videos.clears, clears + 1);
    }

    // A profile's progress is reported only if it is linked to the assigned child in the current
    // generation and is available on this computer. The two false rows each break one of these.
    void childrenProgress_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("reported");
        QTest::newRow("linked and available") << QStringLiteral("linked") << true;
        QTest::newRow("another generation") << QStringLiteral("generation") << false;
        QTest::newRow("not available here") << QStringLiteral("unavailable") << false;
    }

    void childrenProgress()
    {
        QFETCH(QString, profile);
        QFETCH(bool, reported);
        VideoHome home;
        home.assignChild(QStringLiteral("小明"));
        // Read again, because the home's own binding dates from before the child was assigned and
        // so lacks the assignment.
        const MacActivityBinding binding =
            *awaitCloud(home.pairing.service().macAssignments(QUuid::fromString(home.pairing.installation())));
        MacAssignment assignment = binding.assignments.value(0);
        // Links the local profile to one generation earlier than the one the household now
        // assigns. Its bookmarks then belong to an older state of the child and must not be
        // reported for the new one.
        if (profile == QLatin1String("generation"))
            assignment.child.generation -= 1;
        const ChildProfile linked = home.session.catalog()->apply(assignment);
        // Restricting to an empty set leaves the profile in place with its bookmarks, but no
        // longer available here.
        if (profile == QLatin1String("unavailable"))
            home.session.catalog()->restrict({});
        home.session.reloadProfiles();
        const LibraryVideo a = home.add(QStringLiteral("A"), home.binding.family);
        const LibraryVideo other = home.add(QStringLiteral("D"), QUuid::createUuid());
        const VideoBookmark mark{30, false, Date::now()};
        // Both bookmarks belong to the same profile, so the missing second one in the report comes
        // from the video's family and not from the child.
        home.videos.content->marks[linked.id] = {{a.id, mark}, {other.id, VideoBookmark{5, true, std::nullopt}}};

        awaitPass(home.pairing.refresh());
        const QMap<QUuid, ChildVideoProgress> children = home.report()->children;
        if (!reported) {
            QVERIFY(children.isEmpty());
            // The other rows end here: with no child in the report there is nothing further to
            // compare.
            return;
        }
        // Another family's video keeps its bookmark to itself.
        QCOMPARE(children, (QMap<QUuid, ChildVideoProgress>{
                               {assignment.child.id, ChildVideoProgress{linked.generation, {{a.id, mark}}}}}));
        // A moved position goes out with the next pass.
        home.videos.content->marks[linked.id][a.id].seconds = 42;
        awaitPass(home.pairing.refresh());
        // The position went from 30 to 42 and nothing else changed, so a bookmark's position alone
        // is enough for a new report within the 90 seconds.
        QCOMPARE(home.report()->children.value(assignment.child.id).bookmarks.value(a.id).seconds, 42.0);
    }

    // A length of -1 stands for a record without a key. The rows on either side of 32 show that
    // the length has to match exactly, not just reach a minimum.
    void playbackVersionNeedsA32ByteKey_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<bool>("served");
        QTest::newRow("no key") << -1 << false;
        QTest::newRow("31 bytes") << 31 << false;
        QTest::newRow("32 bytes") << 32 << true;
        QTest::newRow("33 bytes") << 33 << false;
    }

    void playbackVersionNeedsA32ByteKey()
    {
        QFETCH(int, keyLength);
        QFETCH(bool, served);
        VideoHome home;
        home.videos.cacheOpen = true;
        const LibraryVideo cached = home.add(QStringLiteral("A"), home.binding.family);
        const LibraryVideo own = home.add(QStringLiteral("B"), std::nullopt, VaultMedia{QUuid::createUuid(), 10});
        const VaultMedia media{QUuid::createUuid(), 4096};
        // Both videos get the same fully cached phase and the same playable media. Sharing with
        // the family is then what decides between them, and the missing version for B cannot come
        // from an unfinished download.
        for (const LibraryVideo &video : {cached, own}) {
            home.videos.videoCache.phases.insert(video.id, ReportedVideoCache{ReportedCachePhase::cached, 4096, 4096, std::nullopt});
            home.videos.videoCache.playable.insert(video.id, VaultInput{media});
        }
        // For -1 the length is raised to 0, which gives a valid empty array; that row sends no key
        // and does not use it.
        const QByteArray key(std::max(keyLength, 0), 'k');
        // The record has no requests, only the key, sent as Base64 text: 32 bytes become 44
        // characters.
        home.request({}, keyLength < 0 ? QStringLiteral("-") : QString::fromLatin1(key.toBase64()));
        awaitPass(home.pairing.refresh());
        QCOMPARE(home.reported(QStringLiteral("A")).playbackVersion,
                 served ? std::optional<QUuid>(media.id) : std::nullopt);
        // Only the family's videos are served.
        QVERIFY(!home.reported(QStringLiteral("B")).playbackVersion);
        // The service gets the key once and exactly as the parents sent it, even with 31 or 33
        // bytes. A wrong length shows in the report, where the playback version is missing, and
        // not in what is handed over.
        QCOMPARE(home.videos.playbackKeys,
                 QList<std::optional<QByteArray>>{keyLength < 0 ? std::nullopt : std::optional<QByteArray>(key)});
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included after it;
// without that include the test's meta-object would be undefined when linking.
KIVORA_REGISTER_TEST(MacPairingVideoTest)
#include "MacPairingVideoTest.moc"
