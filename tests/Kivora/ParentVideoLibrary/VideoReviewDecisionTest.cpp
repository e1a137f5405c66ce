#include "Kivora/ParentVideoLibrary/VideoReviewDecision.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "tests/Kivora/ParentVideoLibrary/ParentVideoLibraryBench.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

using State = VideoReview::State;
// Marks a missing review in the int columns. It has to be tested for before reviewOf, which casts
// whatever number it gets to a State.
constexpr int noReview = -1;

// Each call draws a new version, so two reviews of the same state still count as different
// reviews.
VideoReview reviewOf(int state)
{
    VideoReview review;
    review.version = QUuid::createUuid();
    review.state = State(state);
    return review;
}

} // namespace

// A parent's review decisions on a real library and a cache stand-in, with the journal lines
// they write: one line for a decision that changed a review, none for one that changed nothing.
class VideoReviewDecisionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestLibraryOwner> m_owner;
    QStringList m_lines;

    VideoReviewDecision::Journal journal()
    {
        return [this](const QString &detail) { m_lines << detail; };
    }
    // Saves an index whose only video is this one, which localReview() relies on when it takes the
    // first entry. The returned copy keeps the review as saved, so a later change in the library
    // makes it stale.
    LibraryVideo storedVideo(int local)
    {
        LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), u"小熊"_qs, {},
                                                LibraryWebPage::make(QUrl(u"https://v.example/bear"_qs)), 30, true);
        if (local != noReview)
            video.localReview = reviewOf(local);
        m_owner->opened->save(VideoLibrary::Index{{}, {video}, {}});
        return video;
    }
    std::optional<VideoReview> localReview() const { return m_owner->opened->videos().first().localReview; }

private slots:
    void init()
    {
        m_owner = std::make_unique<TestLibraryOwner>();
        m_owner->reviewCache = std::make_unique<ReviewOnlyCache>();
        m_lines.clear();
    }
    void cleanup() { m_owner.reset(); }

    void decisionsChangeTheWaitingReviewsAndJournalThem_data()
    {
        QTest::addColumn<int>("local");
        QTest::addColumn<int>("cached");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("localAfter");
        QTest::addColumn<int>("cachedAfter");
        QTest::addColumn<QStringList>("lines");
        const int approve = int(SharedCacheAction::approve);
        const int reject = int(SharedCacheAction::reject);
        const int rescan = int(SharedCacheAction::rescan);
        QTest::newRow("own review approved") << int(State::pending) << noReview << approve << int(State::approved)
                                             << noReview << QStringList{u"小熊 · 通过"_qs};
        QTest::newRow("both refused, one line") << int(State::pending) << int(State::failed) << reject
                                                << int(State::rejected) << int(State::rejected) << QStringList{u"小熊 · 拒绝"_qs};
        QTest::newRow("rescan reaches only the cache") << int(State::failed) << int(State::failed) << rescan
                                                       << int(State::failed) << int(State::checking)
                                                       << QStringList{u"小熊 · 重新检查"_qs};
        QTest::newRow("refusal with nothing waiting changes and journals nothing")
            << int(State::approved) << int(State::clear) << reject << int(State::approved) << int(State::clear) << QStringList{};
    }

    void decisionsChangeTheWaitingReviewsAndJournalThem()
    {
        QFETCH(int, local);
        QFETCH(int, cached);
        QFETCH(int, action);
        QFETCH(int, localAfter);
        QFETCH(int, cachedAfter);
        QFETCH(QStringList, lines);
        const LibraryVideo video = storedVideo(local);
        std::optional<QUuid> previewed;
        // With a cached review, its version counts as the previewed one, even when the video has a
        // review of its own; the own version serves only when nothing is cached.
        if (cached != noReview) {
            m_owner->reviewCache->reviews.insert(video.id, reviewOf(cached));
            previewed = m_owner->reviewCache->reviews.value(video.id).version;
        } else if (video.localReview) {
            previewed = video.localReview->version;
        }
        const bool changed = VideoReviewDecision::decide(*m_owner->opened, m_owner->reviewCache.get(), video, previewed,
                                                         SharedCacheAction(action), journal());
        // The result and the journal have to agree: a row without lines expects false.
        QCOMPARE(changed, !lines.isEmpty());
        QCOMPARE(m_lines, lines);
        QCOMPARE(int(localReview()->state), localAfter);
        if (cachedAfter != noReview)
            QCOMPARE(int(m_owner->reviewCache->reviews.value(video.id).state), cachedAfter);
    }

    // The cache is changed first and the library second, and the cache side is not rolled back
    // when the library throws. The journal line therefore still has to be written, or a refusal
    // already in force would go unrecorded.
    void aLibraryFailureAfterTheCacheSideJournalsTheCacheSide()
    {
        const LibraryVideo video = storedVideo(int(State::pending));
        m_owner->reviewCache->reviews.insert(video.id, reviewOf(int(State::pending)));
        // The entry goes while the cache applies its side.
        m_owner->reviewCache->afterApplying = [this](const LibraryVideo &applied) { m_owner->opened->removeVideo(applied.id); };
        try {
            // A refusal reaches the cache even with no previewed version.
            VideoReviewDecision::decide(*m_owner->opened, m_owner->reviewCache.get(), video, std::nullopt,
                                        SharedCacheAction::reject, journal());
            QFAIL("the library side succeeded");
        } catch (const KivoraError &error) {
            // This sentence differs from the ones for stale decisions, so it shows that the
            // library side threw and not an earlier check.
            QCOMPARE(QString::fromUtf8(error.what()), u"此视频已变化，请重新打开。"_qs);
        }
        QCOMPARE(m_owner->reviewCache->reviews.value(video.id).state, State::rejected);
        QCOMPARE(m_lines, QStringList{u"小熊 · 拒绝"_qs});
    }

    void staleDecisionsAreRefusedWithoutAnyLine_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("removed") << u"remove"_qs << u"视频已变化，请重新打开。"_qs;
        QTest::newRow("new own review") << u"review"_qs << u"视频已变化，请重新打开。"_qs;
        QTest::newRow("cached copy not previewed") << u"preview"_qs << u"视频版本已变化，请重新预览。"_qs;
    }

    void staleDecisionsAreRefusedWithoutAnyLine()
    {
        QFETCH(QString, change);
        QFETCH(QString, sentence);
        const LibraryVideo video = storedVideo(int(State::pending));
        m_owner->reviewCache->reviews.insert(video.id, reviewOf(int(State::pending)));
        if (change == u"remove"_qs)
            m_owner->opened->removeVideo(video.id);
        // The replacement is pending too, so only its new version gives the change away.
        if (change == u"review"_qs) {
            LibraryVideo changed = video;
            changed.localReview = reviewOf(int(State::pending));
            m_owner->opened->save(VideoLibrary::Index{{}, {changed}, {}});
        }
        try {
            // The previewed version is a random one in each row. The first two rows still expect
            // the sentence about a changed video, so that check comes ahead of the one on the
            // previewed version.
            VideoReviewDecision::decide(*m_owner->opened, m_owner->reviewCache.get(), video, QUuid::createUuid(),
                                        SharedCacheAction::approve, journal());
            QFAIL("a stale decision was taken");
        } catch (const KivoraError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), sentence);
        }
        // A stale decision stops before the cache, so there is no half-applied side to journal.
        QVERIFY(m_owner->reviewCache->applied.isEmpty());
        QCOMPARE(m_lines, QStringList());
    }
};

KIVORA_REGISTER_TEST(VideoReviewDecisionTest)
#include "VideoReviewDecisionTest.moc"
