// The running program's video cache services: the program's library owner gets all of them,
// and with them the cache screens a stored copy (a real video made with ffmpeg) with the
// classifier the program carries and reads covers from vault videos.

#include "Kivora/App/ProgramVideoCache.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

namespace {

// Gives an empty array when the file cannot be opened, the same result as for an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ProgramVideoCacheTest : public QObject {
    Q_OBJECT

private slots:
    // The path setting belongs to the process, so it is switched for this class and switched back
    // after its last test.
    void initTestCase() { AppPaths::configure(true); }
    void cleanupTestCase() { AppPaths::configure(false); }

    void theProgramsOwnerGetsEveryService()
    {
        // The services must be installed before the owner is made, since the owner is asked for
        // them right afterwards.
        ProgramVideoCache::install();
        const std::unique_ptr<VideoLibraryOwner> owner = VideoLibraryOwner::forThisComputer();
        const VideoCacheServices &services = owner->cacheServices();
        QVERIFY(services.preview);
        QVERIFY(services.probePage);
        QVERIFY(services.screenFile);
        QVERIFY(services.closeLibraryTab);
        QVERIFY(services.closeTabs);
        QVERIFY(owner->cacheStore());
    }

    // Runs a whole screening: a copy that is still marked as being checked lies in the folder, a
    // store opens on it, and the test waits for the verdict.
    void aStoredCopyIsScreenedWithTheCarriedClassifier()
    {
        QTemporaryDir dir;
        const QString video = dir.filePath(QStringLiteral("source.mp4"));
        // Seconds 2 to 4 show the flagged picture.
        QVERIFY(test::makeScreeningVideo(video, {{2, false}, {2, true}, {2, false}}));
        const QString folder = dir.filePath(QStringLiteral("VideoCache"));
        QVERIFY(QDir().mkpath(folder));
        // The copy is made with the same key that the store gets below. With another key the store
        // could not read it.
        const QByteArray key = Crypto::randomBytes(32);
        const LibraryVideo shared = test::cacheWebVideo(QStringLiteral("分享"), QStringLiteral("https://v.example/s"));
        const QUuid id = QUuid::createUuid();
        const CacheRecord record = test::makeCacheCopy(test::cacheItem(folder, id), id, key, shared, fileBytes(video),
                                                       VideoReview::State::checking);

        VideoCacheStore cache(folder, key, ProgramVideoCache::services());
        // Screening runs in the background once the store exists. The classifier works on real
        // frames, hence the limit of a minute; the wait ends as soon as screening does.
        QTRY_VERIFY_WITH_TIMEOUT(!cache.screening(), 60'000);
        QCOMPARE(cache.entries().size(), 1);
        const VideoReview review = *cache.entries().first().record->review;
        // The verdict names the media it was made for, which ties it to this copy.
        QCOMPARE(review.version, record.media.id);
        QCOMPARE(review.state, VideoReview::State::pending);
        // Frames 2 and 3 flagged: [0, 4] and [1, 5] merge.
        QCOMPARE(review.segments.size(), 1);
        // Each flagged frame covers two seconds to either side: frame 2 gives 0 to 4 and frame 3
        // gives 1 to 5. They overlap and become one segment from 0 to 5, which ends before the
        // six-second video does.
        QVERIFY(qAbs(review.segments.first().start - 0) < 0.05);
        QVERIFY(qAbs(review.segments.first().end - 5) < 0.05);
        // The plain copy screened was deleted with its attempt.
        QCOMPARE(QDir(QDir(folder).filePath(QStringLiteral("Pending"))).entryList(QDir::Files), QStringList{});
    }

    void coversComeFromTheVaultVideo()
    {
        QTemporaryDir dir;
        const QString video = dir.filePath(QStringLiteral("source.mp4"));
        QVERIFY(test::makeMovingVideo(video, QStringLiteral("640x360"), 3));
        // The preview gets the sealed input and not the path of the plain file, so cover and
        // length have to be read through the vault.
        const VaultInput input = test::sealVideo(video, dir.path(), Crypto::randomBytes(32));
        const CachePreview preview = ProgramVideoCache::services().preview(input, true);
        // A JPEG file starts with these three bytes.
        QVERIFY(preview.cover.startsWith("\xff\xd8\xff"));
        // The length of an encoded video can differ a little from the three seconds asked for.
        QVERIFY(qAbs(preview.duration - 3) < 0.2);
    }
};

KIVORA_REGISTER_TEST(ProgramVideoCacheTest)

} // namespace kivora

#include "ProgramVideoCacheTest.moc"
