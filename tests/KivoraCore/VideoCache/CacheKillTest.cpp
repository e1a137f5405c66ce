// Downloads killed with SIGKILL at random moments (while downloading, sealing or adopting),
// then the cache opened again: every pending folder is settled, nothing complete is lost,
// no copy is doubled and every stored copy reads back as the served file.

#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/KivoraCore/VideoCache/CacheTestSite.h"
#include "tests/support/TestRegistry.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

// Repeats one cycle on a single cache folder: a child process downloads a video, it is killed
// after a random time, and the store is opened here to settle what is left. The folder and key
// stay the same over all rounds, so each round also checks the copies of the earlier ones. What
// the child printed before its end tells how much the store must be able to save. The child has to
// be dead before the store opens, because both work on the same folder.
class CacheKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedDownloadsSettleAtTheNextStart()
    {
        test::CacheTestSite site;
        QString error;
        QVERIFY2(site.start(&error), qPrintable(error));
        const QByteArray body = Crypto::randomBytes(3'000'000);
        // Pieces of 150'000 bytes cut the body into 20, spreading the download over time so that
        // some kills fall into it and others after it.
        site.setAnswer("/kill.mp4", {test::CacheTestSite::response("200 OK", "Content-Type: video/mp4\r\n", body), -1, 150'000, 40});
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("VideoCache"));
        const QByteArray key = Crypto::randomBytes(32);
        // These services need no TLS settings: the store opened here only settles and reads, while
        // the child does the downloading.
        const VideoCacheServices services = test::cacheTestServices();

        int stored = 0;
        // Counts the rounds whose child printed "verifying", whether it was then killed or came to
        // its own end.
        int killedAfterDownload = 0;
        QSet<QUuid> videos;
        for (int round = 0; round < 24; ++round) {
            // A new id each round makes the child start a new download instead of finding the copy
            // of an earlier round.
            const QUuid videoID = QUuid::createUuid();
            QProcess child;
            // Five arguments and the program name make the six the child insists on; with another
            // number it ends with code 2.
            child.start(QStringLiteral(CACHE_DOWNLOAD_CHILD),
                        {folder, QString::fromLatin1(key.toHex()), site.address("/kill.mp4").toString(),
                         site.authorityFile(), videoID.toString(QUuid::WithoutBraces)});
            QVERIFY(child.waitForStarted());
            // The site is served from this thread: keep the event loop turning until the kill.
            QTest::qWait(QRandomGenerator::global()->bounded(100, 2200));
            // A child that was quick enough has already stored its copy and ended, which is a
            // valid round too.
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                QVERIFY(child.waitForFinished(10'000));
            }
            const QByteArray said = child.readAllStandardOutput();
            // Two endings are accepted: killed, or ended by itself with code 0. The codes 1 to 3
            // stand for a failed download or bad arguments and would make the round meaningless.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() == 0,
                     qPrintable(QStringLiteral("child ended %1: %2 %3").arg(child.exitCode()).arg(QString::fromUtf8(said),
                                                                                          QString::fromUtf8(child.readAllStandardError()))));
            QVERIFY2(!said.contains("failed"), said.constData());
            // The child flushes this word at once, so it is still in the pipe after a kill. From
            // that moment the download is complete and must not be lost.
            const bool complete = said.contains("verifying");
            killedAfterDownload += complete ? 1 : 0;

            VideoCacheStore cache(folder, key, services);
            // Opening starts the settling, and sealing and screening go on in the event loop. The
            // folder is only looked at when both are done.
            QTRY_VERIFY_WITH_TIMEOUT(!cache.isSealingLeftovers() && !cache.screening(), 30'000);
            QVERIFY2(cache.setAside().isEmpty(), qPrintable(cache.setAside().join('\n')));
            QCOMPARE(QDir(folder + QStringLiteral("/Pending")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{});
            const qsizetype ofThisVideo = std::count_if(cache.entries().cbegin(), cache.entries().cend(), [&](const CachedVideo &e) {
                return e.record && e.record->videoID == videoID;
            });
            // Without the word the copy may be missing or, if the kill came just before the
            // output, present; in no case may there be two.
            QVERIFY(ofThisVideo <= 1);
            if (complete)
                QCOMPARE(ofThisVideo, 1);
            stored += int(ofThisVideo);
            // The total must grow by exactly this round's result: after rounds that stored 1, 0
            // and 1 copies there are 2 entries. A lost or doubled older copy would show here.
            QCOMPARE(cache.entries().size(), stored);
            for (const CachedVideo &entry : cache.entries()) {
                QVERIFY(!entry.damaged);
                QVERIFY(!videos.contains(entry.record->videoID) || entry.record->videoID != videoID);
                // Reads every copy again in each round, so damage done to an older copy by a later
                // kill or settling is found.
                QCOMPARE(test::cacheVaultPlaintext(entry.record->media, test::cacheItem(folder, entry.id), key), body);
            }
            // Added after the checks, so during a round the set holds only the videos of earlier
            // rounds.
            videos.insert(videoID);
        }
        // The numbers differ from run to run because the kills are random; they show how well the
        // rounds covered both sides of the completed download.
        qInfo("%d of 24 rounds stored a copy, %d were killed after the download was complete", stored, killedAfterDownload);
    }
};

KIVORA_REGISTER_TEST(CacheKillTest)

} // namespace kivora

#include "CacheKillTest.moc"
