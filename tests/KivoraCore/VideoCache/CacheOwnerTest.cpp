// The video library owner with its cache: both open under the data root, a cache that cannot
// open leaves the library usable, and only web videos with a review of their own or shared
// from the followed family are handed to the cache.

#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

class CacheOwnerTest : public QObject {
    Q_OBJECT

private slots:
    void cacheProblemLeavesTheLibraryUsable()
    {
        QTemporaryDir root;
        QVERIFY(test::writeCacheFile(root.filePath(QStringLiteral("VideoCache")), "not a folder"));
        const QByteArray key = Crypto::randomBytes(32);
        VideoLibraryOwner owner(root.path(), [key] { return key; }, test::cacheTestServices());
        QVERIFY(owner.library());
        QVERIFY(!owner.cache());
        QVERIFY(owner.cacheProblem().has_value());
        QVERIFY(!owner.problem().has_value());
    }

    void onlyManagedWebVideosGoToTheCache()
    {
        QTemporaryDir root;
        const QByteArray key = Crypto::randomBytes(32);
        VideoLibraryOwner owner(root.path(), [key] { return key; }, test::cacheTestServices());
        QVERIFY(owner.cacheStore());
        const std::shared_ptr<VideoLibrary> library = owner.library();
        LibraryVideo reviewed = test::cacheWebVideo(QStringLiteral("自审"), QStringLiteral("https://v.example/r"), std::nullopt);
        library->updateVideo(reviewed, true);
        LibraryVideo plain = test::cacheWebVideo(QStringLiteral("普通"), QStringLiteral("https://v.example/p"), std::nullopt);
        library->updateVideo(plain, false);
        owner.refreshCache();
        QStringList handed;
        for (const LibraryVideo &video : owner.cacheStore()->sharedVideos())
            handed.append(video.name);
        QCOMPARE(handed, QStringList{QStringLiteral("自审")});
        // Its transfer waits for the planner, which has no page probe here: it fails and waits.
        QCOMPARE(owner.cacheStore()->transfers().size(), 1);
        owner.clearFamilySharing();
        QVERIFY(!owner.isLookingForPreviews());
    }
};

KIVORA_REGISTER_TEST(CacheOwnerTest)

} // namespace kivora

#include "CacheOwnerTest.moc"
