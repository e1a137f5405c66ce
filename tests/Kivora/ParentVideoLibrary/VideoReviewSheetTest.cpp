/*
 * Opens the review sheet's model on a short clip kept in a vault and checks what it shows and what
 * its decisions leave behind. init stores the clip, makes it the cached copy and saves the video;
 * a test then puts a review in the cache with screenCopy before openSheet builds the model and
 * starts the preview. The movie loads later, so a test that expects approval to be possible waits
 * for it. Calling screenCopy again under an open sheet stands for a new download, and
 * reviewsChanged makes the sheet preview it afresh.
 */
#include "Kivora/ParentVideoLibrary/VideoReviewSheetModel.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// The review sheet of a screened cached copy over a real library, the copy a vault file made
// with ffmpeg: what the screening's state shows and allows, the flagged stretches, a copy that
// cannot be opened, and the decisions the sheet journals.
class VideoReviewSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;
    LibraryVideo m_video;
    QStringList m_lines;

    /// The cached copy's review, in `state`, of a fresh version.
    void screenCopy(VideoReview::State state, const QList<ReviewSegment> &segments = {})
    {
        VideoReview review;
        review.version = QUuid::createUuid();
        review.state = state;
        review.segments = segments;
        // Replaces the review already there for the video. The fresh version alone makes an
        // earlier preview out of date, as reviewCopy stays the same.
        m_owner->reviewCache->reviews.insert(m_video.id, review);
    }
    VideoReview copyReview() const { return m_owner->reviewCache->reviews.value(m_video.id); }
    // By its return it is settled whether the copy can be opened, so error() can be checked at
    // once; the movie's own loading goes on afterwards.
    std::unique_ptr<VideoReviewSheetModel> openSheet()
    {
        auto sheet = std::make_unique<VideoReviewSheetModel>(*m_owner, m_owner->opened, m_video,
                                                             [this](const QString &detail) { m_lines << detail; });
        sheet->loadPreview();
        return sheet;
    }

private slots:
    void init()
    {
        m_owner = std::make_unique<TestLibraryOwner>();
        m_owner->reviewCache = std::make_unique<ReviewOnlyCache>();
        m_lines.clear();
        const QString clip = m_owner->dir.filePath(QStringLiteral("Bear.mp4"));
        QVERIFY(makeMovingVideo(clip, QStringLiteral("320x240"), 3));
        const VaultMedia media = VaultMedia::store(clip, m_owner->folder(), m_owner->key);
        // To read the clip back, the input needs the folder and key it was stored with.
        m_owner->reviewCache->reviewCopy = CachedPlayback{QUuid::createUuid(), VaultInput{media, m_owner->folder(), m_owner->key}, 3};
        m_video = LibraryVideo::make(QUuid::createUuid(), QStringLiteral("小熊"), {},
                                     LibraryWebPage::make(QUrl(QStringLiteral("https://v.example/bear"))), 3, false);
        m_owner->opened->save(VideoLibrary::Index{{}, {m_video}, {}});
    }
    // Each sheet is local to its test and so is gone before the owner it was built on.
    void cleanup() { m_owner.reset(); }

    void theScreeningsStateDecidesWhatTheSheetOffers_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("rescan");
        QTest::addColumn<bool>("approvable");
        using State = VideoReview::State;
        QTest::newRow("checking") << int(State::checking) << QStringLiteral("正在检查下载的视频…") << false << false;
        QTest::newRow("pending") << int(State::pending) << QString() << false << true;
        // A failed check does not block approval: the parent may decide from the preview or ask
        // for a new check.
        QTest::newRow("failed") << int(State::failed) << QStringLiteral("自动检查失败，请预览后决定，或重新检查。") << true << true;
        QTest::newRow("rejected") << int(State::rejected) << QStringLiteral("此缓存版本已拒绝，孩子无法观看。") << false << false;
    }

    void theScreeningsStateDecidesWhatTheSheetOffers()
    {
        QFETCH(int, state);
        QFETCH(QString, notice);
        QFETCH(bool, rescan);
        QFETCH(bool, approvable);
        screenCopy(VideoReview::State(state));
        const auto sheet = openSheet();
        // The screened copy plays, never the page.
        QVERIFY(sheet->movie());
        QVERIFY(!sheet->web());
        // canApprove() stays false until the movie has loaded, so without this wait the rows that
        // expect approval could fail.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->movie()->loaded(), 20000);
        QCOMPARE(sheet->error(), QString());
        QCOMPARE(sheet->reviewNotice(), notice);
        QCOMPARE(sheet->checking(), VideoReview::State(state) == VideoReview::State::checking);
        QCOMPARE(sheet->canRescan(), rescan);
        QCOMPARE(sheet->canApprove(), approvable);
    }

    void flaggedStretchesAreTitledInWholeSeconds()
    {
        // Fractions of a second are cut off, not rounded: 3.9 gives 0:03, and 130.5 is 2 minutes
        // and 10.5 seconds, titled 2:10. The stretches keep the order they were given in, even
        // though the second starts earlier.
        screenCopy(VideoReview::State::pending, {{65, 130.5}, {3.9, 7.2}});
        const auto sheet = openSheet();
        const QVariantList segments = sheet->segments();
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments.at(0).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("1:05 – 2:10"));
        QCOMPARE(segments.at(0).toMap().value(QStringLiteral("start")).toDouble(), 65.0);
        QCOMPARE(segments.at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("0:03 – 0:07"));
        // The sheet is not told of this change: segments() follows the review now in the cache.
        screenCopy(VideoReview::State::pending);
        QVERIFY(sheet->segments().isEmpty());
    }

    void aCopyThatCannotBeOpenedCanStillBeRefused()
    {
        screenCopy(VideoReview::State::pending);
        // The review stays while its copy goes, so there is something to refuse but nothing to
        // preview. Refusal, unlike approval, does not depend on a preview.
        m_owner->reviewCache->reviewCopy.reset();
        const auto sheet = openSheet();
        QCOMPARE(sheet->error(), QStringLiteral("审核视频已变化。"));
        QVERIFY(!sheet->movie());
        QVERIFY(!sheet->web());
        QVERIFY(!sheet->canApprove());
        QSignalSpy finished(sheet.get(), &VideoReviewSheetModel::finished);
        sheet->reject();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(copyReview().state, VideoReview::State::rejected);
        QCOMPARE(m_lines, QStringList{QStringLiteral("小熊 · 拒绝")});
    }

    void aNewCheckReachesOnlyTheCachedCopy()
    {
        VideoReview own;
        own.version = QUuid::createUuid();
        own.state = VideoReview::State::failed;
        m_video.localReview = own;
        // Saved again so that the library and m_video hold the same own review, version included;
        // a mismatch would look like a video that has changed since.
        m_owner->opened->save(VideoLibrary::Index{{}, {m_video}, {}});
        screenCopy(VideoReview::State::failed);
        const auto sheet = openSheet();
        QVERIFY(sheet->canRescan());
        QSignalSpy finished(sheet.get(), &VideoReviewSheetModel::finished);
        sheet->rescan();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(copyReview().state, VideoReview::State::checking);
        QCOMPARE(m_owner->opened->videos().first().localReview->state, VideoReview::State::failed);
        QCOMPARE(m_lines, QStringList{QStringLiteral("小熊 · 重新检查")});
    }

    void aCopyReplacedWhileTheSheetIsOpenIsPreviewedAnew()
    {
        screenCopy(VideoReview::State::pending);
        const auto sheet = openSheet();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->movie() && sheet->movie()->loaded(), 20000);
        // Kept only to compare addresses; it must not be dereferenced once reviewsChanged() has
        // replaced the movie.
        const LibraryMovie *first = sheet->movie();
        screenCopy(VideoReview::State::pending);
        sheet->reviewsChanged();
        // The new copy's own preview; approving waits until it plays.
        QVERIFY(sheet->movie());
        QVERIFY(sheet->movie() != first);
        QVERIFY(!sheet->canApprove());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->movie()->loaded(), 20000);
        QVERIFY(sheet->canApprove());
        sheet->approve();
        QCOMPARE(copyReview().state, VideoReview::State::approved);
        QCOMPARE(m_lines, QStringList{QStringLiteral("小熊 · 通过")});
    }

    void approvingACopyReplacedSinceItsPreviewFails()
    {
        screenCopy(VideoReview::State::pending);
        const auto sheet = openSheet();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->movie() && sheet->movie()->loaded(), 20000);
        QVERIFY(sheet->canApprove());
        // A new download with a review of its own takes the copy's place.
        screenCopy(VideoReview::State::pending);
        // The sheet has not been told of the new copy, yet canApprove() already goes by the cached
        // review as it stands.
        QVERIFY(!sheet->canApprove());
        QSignalSpy finished(sheet.get(), &VideoReviewSheetModel::finished);
        // Called although approval is not on offer: the outdated version has to be refused here
        // too, with an error on the sheet, no finished signal and the cached review left pending.
        sheet->approve();
        QCOMPARE(sheet->error(), QStringLiteral("视频版本已变化，请重新预览。"));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(copyReview().state, VideoReview::State::pending);
        QVERIFY(m_owner->reviewCache->applied.isEmpty());
        QCOMPARE(m_lines, QStringList());
    }
};

KIVORA_REGISTER_TEST(VideoReviewSheetTest)
#include "VideoReviewSheetTest.moc"
