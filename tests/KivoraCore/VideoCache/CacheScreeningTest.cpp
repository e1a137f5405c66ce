// The video cache's screening of a stored copy: the screener gets the sealed copy, never a
// plain one in the cache's folders, and stops when the cache goes, leaving the copy to be
// screened at the next opening.

#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "tests/KivoraCore/VideoCache/CacheTestKit.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

namespace kivora {

namespace {

/// Whether a file under `folder` holds `sample`.
bool screeningFolderHolds(const QString &folder, const QByteArray &sample)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(sample))
            return true;
    }
    return false;
}

} // namespace

/// What the screener stand-in saw, shared with the thread it runs on (outside the anonymous
/// namespace: the stand-in, a member's lambda, holds it).
struct CacheScreenerLog {
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    /// Whether a plain copy lay in the cache's folder while the screener ran.
    std::atomic<bool> sawPlainCopy = false;
    std::optional<QByteArray> screened;
};

class CacheScreeningTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_root.reset(new QTemporaryDir);
        m_folder = m_root->filePath(QStringLiteral("Kivora/VideoCache"));
        m_key = Crypto::randomBytes(32);
    }

    // The screener reads the sealed copy while no file of the cache holds its plain text; it
    // runs until it is told to stop, which the cache's end tells it. The copy is still to be
    // checked, and screened again (here to its end) by the next opening.
    void theScreenerReadsTheSealedCopyAndStopsWithTheCache()
    {
        const LibraryVideo video = test::cacheWebVideo(QStringLiteral("恐龙"), QStringLiteral("https://v.example/a"));
        const QByteArray plain = Crypto::randomBytes(700'000);
        const QUuid id = QUuid::createUuid();
        test::makeCacheCopy(test::cacheItem(m_folder, id), id, m_key, video, plain, VideoReview::State::checking);
        const QByteArray sample = plain.mid(300'000, 64);
        const auto log = std::make_shared<CacheScreenerLog>();
        VideoCacheServices services = test::cacheTestServices();
        const QString folder = m_folder;
        services.screenFile = [log, folder, sample](const VaultInput &copy, const QUuid &version,
                                                    const CancellationToken &stop) {
            log->screened = test::cacheVaultPlaintext(copy.media, copy.folder, copy.key);
            log->sawPlainCopy = screeningFolderHolds(folder, sample);
            log->started = true;
            const QDeadlineTimer limit(20'000);
            while (!stop.isCancelled() && !limit.hasExpired())
                QThread::msleep(10);
            log->stopped = stop.isCancelled();
            if (log->stopped)
                throw OperationCancelled();
            return VideoReview{version, VideoReview::State::clear, {}};
        };

        auto cache = std::make_unique<VideoCacheStore>(m_folder, m_key, services);
        QTRY_VERIFY_WITH_TIMEOUT(log->started, 10'000);
        QCOMPARE(log->screened.value_or(QByteArray()), plain);
        QVERIFY2(!log->sawPlainCopy, "a plain copy lay in the cache while it was screened");
        QVERIFY(cache->screening());
        cache.reset();
        QTRY_VERIFY_WITH_TIMEOUT(log->stopped, 10'000);
        QVERIFY(!screeningFolderHolds(m_folder, sample));

        // The next opening's screening waits for the test, so that the copy is seen still
        // to be checked before that screening can end.
        const auto release = std::make_shared<std::atomic<bool>>(false);
        VideoCacheServices next = test::cacheTestServices();
        next.screenFile = [release](const VaultInput &copy, const QUuid &version, const CancellationToken &stop) {
            while (!*release && !stop.isCancelled())
                QThread::msleep(10);
            return test::cacheTestScreen(copy, version, stop);
        };
        VideoCacheStore reopened(m_folder, m_key, next);
        QCOMPARE(reopened.entries().size(), 1);
        QCOMPARE(reopened.entries().first().record->review->state, VideoReview::State::checking);
        *release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!reopened.screening(), 10'000);
        QCOMPARE(reopened.entries().first().record->review->state, VideoReview::State::clear);
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
    QByteArray m_key;
};

KIVORA_REGISTER_TEST(CacheScreeningTest)

} // namespace kivora

#include "CacheScreeningTest.moc"
