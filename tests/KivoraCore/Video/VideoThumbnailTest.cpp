/*
 * Checks which thumbnail bytes the cache accepts, when it calls its loader and what it leaves on
 * disk. The loading tests hand the cache a loader that answers after a short delay and counts its
 * calls in m_loads; outcomeOf turns the asynchronous answer into one string, either the bytes in
 * base64 or the failure text. The tests share one cache folder and one counter, so init has to
 * clear both before each of them.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoThumbnailCache.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kivora;
using namespace kivora::test;

namespace {

// One flat colour at low quality keeps the file small. badThumbnails relies on that: its 150 by
// 150 picture must come out below 6145 bytes to be padded up to that length.
QByteArray encodedThumbnail(QSize size, const char *format = "jpeg")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 30);
    return bytes;
}

/// The bytes or the failure text of one request.
QString outcomeOf(VideoThumbnailCache &cache, const VideoThumbnail &thumbnail, VideoThumbnailCache::Load load)
{
    return QCoro::waitFor([&]() -> QCoro::Task<QString> {
        try {
            QCoro::Task<QByteArray> answering = cache.data(thumbnail, load);
            const QByteArray bytes = co_await answering;
            co_return QString::fromLatin1(bytes.toBase64());
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
    }());
}

} // namespace

class VideoThumbnailTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    VideoThumbnail m_thumbnail{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    // 160 pixels is the widest picture accepted, as the 161 pixel rows of badThumbnails show.
    QByteArray m_good = encodedThumbnail({160, 90});
    int m_loads = 0;

    QString cacheDir() const { return m_dir.filePath(QStringLiteral("cache")); }
    // The count goes up before the wait, so a load counts as soon as it starts. After the wait the
    // coroutine reads `bytes` from the lambda object, so the Load that was called must outlive its
    // task.
    VideoThumbnailCache::Load loadOf(QByteArray bytes)
    {
        return [this, bytes]() -> QCoro::Task<QByteArray> {
            ++m_loads;
            QTimer delay;
            delay.start(20);
            co_await delay;
            co_return QByteArray(bytes);
        };
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(cacheDir()).removeRecursively();
        m_loads = 0;
        // Makes sure the sample itself is valid, so that a later refusal is about the bytes a test
        // chose.
        QVERIFY(isValidThumbnailJPEG(m_good));
    }

    void recordNames()
    {
        VideoThumbnail other = m_thumbnail;
        other.device = QUuid::createUuid();
        // The device is not part of the record name, so two devices share a name for the same
        // version. The folder does depend on the device, which keeps their cached files apart.
        QCOMPARE(other.recordName(), m_thumbnail.recordName());
        QVERIFY(m_thumbnail.recordName().startsWith(u"thumbnail-"_qs + m_thumbnail.family.toString(QUuid::WithoutBraces).toUpper() + u'-'));
        QVERIFY(m_thumbnail.recordName().endsWith(m_thumbnail.version.toString(QUuid::WithoutBraces).toUpper()));
        VideoThumbnailCache cache(cacheDir());
        QVERIFY(cache.folder(other.family, other.device) != cache.folder(m_thumbnail.family, m_thumbnail.device));
    }

    void badThumbnails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray big = encodedThumbnail({150, 150});
        // Zeros after the end of a JPEG leave the picture decodable, and 150 by 150 is within the
        // pixel limits, so the length alone is at fault.
        big.append(QByteArray(6145 - big.size(), '\0'));
        QTest::newRow("6145 bytes") << big;
        QTest::newRow("a PNG") << encodedThumbnail({40, 40}, "png");
        // The other side stays at 20 pixels, here and in the next row, so that one dimension alone
        // is over the limit.
        QTest::newRow("161 pixels wide") << encodedThumbnail({161, 20});
        QTest::newRow("161 pixels high") << encodedThumbnail({20, 161});
        QTest::newRow("cut short") << m_good.left(m_good.size() / 2);
    }

    void badThumbnails()
    {
        QFETCH(QByteArray, bytes);
        VideoThumbnailCache cache(cacheDir());
        // First the bad bytes come from the loader, and the request fails with the cache's text.
        QCOMPARE(outcomeOf(cache, m_thumbnail, loadOf(bytes)), u"视频封面数据不完整。"_qs);
        // A bad cached file counts as missing: loaded again and replaced.
        const QString folder = cache.folder(m_thumbnail.family, m_thumbnail.device);
        QVERIFY(QDir().mkpath(folder));
        // The path repeats the cache's own naming, the version in upper case with .jpg; under
        // another name the planted file would never be looked at.
        QFile file(folder + u'/' + m_thumbnail.version.toString(QUuid::WithoutBraces).toUpper() + u".jpg"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the bytes to disk before the cache reads them.
        file.close();
        QCOMPARE(outcomeOf(cache, m_thumbnail, loadOf(m_good)), QString::fromLatin1(m_good.toBase64()));
        QCOMPARE(fileBytes(file.fileName()), m_good);
        // One load was refused and one replaced the planted file.
        QCOMPARE(m_loads, 2);
    }

    void cachedThumbnailsAreNotLoadedAgain()
    {
        VideoThumbnailCache cache(cacheDir());
        QCOMPARE(outcomeOf(cache, m_thumbnail, loadOf(m_good)), QString::fromLatin1(m_good.toBase64()));
        // These bytes are no JPEG, so calling this loader would show up as a failure as well as in
        // the count.
        QCOMPARE(outcomeOf(cache, m_thumbnail, loadOf(QByteArray("other"))), QString::fromLatin1(m_good.toBase64()));
        QCOMPARE(m_loads, 1);
    }

    void concurrentRequestsShareOneLoad_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("bytes") << false;
        QTest::newRow("error") << true;
    }

    void concurrentRequestsShareOneLoad()
    {
        QFETCH(bool, fails);
        VideoThumbnailCache cache(cacheDir());
        const VideoThumbnailCache::Load load = [this, fails]() -> QCoro::Task<QByteArray> {
            ++m_loads;
            QTimer delay;
            delay.start(50);
            // The wait keeps the first load pending while the second request arrives.
            co_await delay;
            if (fails)
                throw PairingFailure(u"网络不通。"_qs);
            co_return QByteArray(m_good);
        };
        QStringList outcomes;
        const auto request = [&]() -> QCoro::Task<void> {
            try {
                QCoro::Task<QByteArray> answering = cache.data(m_thumbnail, load);
                const QByteArray bytes = co_await answering;
                outcomes.append(QString::fromLatin1(bytes.toBase64()));
            } catch (const std::exception &error) {
                outcomes.append(QString::fromUtf8(error.what()));
            }
        };
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            // A QCoro task runs at once up to its first suspension, so both requests are under way
            // before either is awaited. Awaiting the first before creating the second would test
            // the cached file instead.
            QCoro::Task<void> first = request();
            QCoro::Task<void> second = request();
            co_await first;
            co_await second;
        }());
        const QString expected = fails ? u"网络不通。"_qs : QString::fromLatin1(m_good.toBase64());
        QCOMPARE(outcomes, (QStringList{expected, expected}));
        QCOMPARE(m_loads, 1);
        // A shared failure is not remembered: the next request loads again and succeeds, which
        // brings the count to 2.
        if (fails) {
            QCOMPARE(outcomeOf(cache, m_thumbnail, loadOf(m_good)), QString::fromLatin1(m_good.toBase64()));
            QCOMPARE(m_loads, 2);
        }
    }

    void pruning()
    {
        VideoThumbnailCache cache(cacheDir());
        // The folder does not exist yet, and pruning has to cope with that.
        cache.prune({}, m_thumbnail.family, m_thumbnail.device);
        const QString folder = cache.folder(m_thumbnail.family, m_thumbnail.device);
        QVERIFY(QDir().mkpath(folder));
        const QUuid kept = QUuid::createUuid();
        // Ten random bytes are no valid thumbnail, yet the kept one survives: pruning goes by the
        // file name, not the content.
        for (const QString &name : {kept.toString(QUuid::WithoutBraces).toUpper() + u".jpg"_qs,
                                    QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".jpg"_qs, u"notes.txt"_qs})
            QVERIFY(!writeRandomFile(folder + u'/' + name, 10).isEmpty());
        cache.prune({kept}, m_thumbnail.family, m_thumbnail.device);
        QCOMPARE(folderEntries(folder), (QStringList{kept.toString(QUuid::WithoutBraces).toUpper() + u".jpg"_qs, u"notes.txt"_qs}));
        // An empty list keeps no version, but a file that is not a thumbnail stays.
        cache.prune({}, m_thumbnail.family, m_thumbnail.device);
        QCOMPARE(folderEntries(folder), QStringList{u"notes.txt"_qs});
    }
};

KIVORA_REGISTER_TEST(VideoThumbnailTest)
#include "VideoThumbnailTest.moc"
