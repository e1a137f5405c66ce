// The playing side of the local-network video read protocol: a player's loading requests
// answered with ranges read from a real read service on 127.0.0.1.

#include "KivoraCore/Video/VideoPlaybackAsset.h"
#include "KivoraCore/Video/VideoPlaybackServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A loading request with everything it was answered.
struct RecordedLoad {
    std::shared_ptr<VideoLoadingRequest> request = std::make_shared<VideoLoadingRequest>();
    // Kept apart, not joined on arrival, because the tests check the size of each delivery as well
    // as the bytes.
    QList<QByteArray> pieces;
    bool finished = false;
    // Empty after a success and also before the end, so it means something only once `finished` is
    // true.
    std::optional<QString> failure;

    RecordedLoad()
    {
        // Both callbacks hold `this`, so a RecordedLoad has to stay where it was made; a copy
        // would share the request, which would go on reporting to the first object.
        request->onData = [this](const QByteArray &bytes) { pieces.append(bytes); };
        request->onFinished = [this](const std::optional<QString> &outcome) {
            finished = true;
            failure = outcome;
        };
    }
    QByteArray bytes() const { return pieces.join(); }
};

// A load runs from the asset through the connector to a new connection, and from there to the
// server, whose lookup decides per call which file to serve. The vault file is made once for all
// tests, while the server and m_served are set afresh for each.
class VideoPlaybackAssetTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_vaultKey = Crypto::randomBytes(32);
    QByteArray m_playbackKey = Crypto::randomBytes(32);
    QUuid m_family = QUuid::createUuid();
    QUuid m_device = QUuid::createUuid();
    QUuid m_video = QUuid::createUuid();
    QByteArray m_source;
    VaultMedia m_media;
    // What the server's lookup finds at that moment. Tests empty or swap it to play a computer
    // whose copy is gone or replaced, without touching the file.
    std::optional<VaultMedia> m_served;
    std::unique_ptr<VideoPlaybackServer> m_server;

    VideoPlaybackSource source() const
    {
        // Carries the playback key, which the server also listens with, but not the vault key;
        // that one is used on the serving side only.
        return VideoPlaybackSource::make(m_family, m_device, m_video, m_media.id, m_playbackKey);
    }
    VideoPlaybackAsset::Connector connector()
    {
        // Reads the port when a connection is made, so m_server must be listening by then.
        return [this](const VideoPlaybackSource &from) {
            return std::make_unique<VideoPlaybackConnection>(from, QHostAddress::LocalHost, m_server->port());
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString plain = m_dir.filePath(QStringLiteral("plain"));
        // 1300000 bytes is deliberately no multiple of the read size of 524288: a full read takes
        // two whole ranges and a rest of 251424.
        m_source = writeRandomFile(plain, 1300000);
        m_media = VaultMedia::store(plain, m_dir.path(), m_vaultKey);
        // With the plain file gone, bytes that match m_source can only have come out of the vault
        // file.
        QFile::remove(plain);
    }

    void init()
    {
        // Undoes what the previous test did to m_served.
        m_served = m_media;
        m_server = std::make_unique<VideoPlaybackServer>();
        // Done before listen; the connector already knows the address and port, so nothing has to
        // be announced.
        m_server->setAnnouncer(nullptr);
        m_server->listen(m_family, m_device, m_playbackKey, [this](const QUuid &video, const QUuid &) {
            std::optional<VideoPlaybackFile> file;
            // Another video or an emptied m_served gives no file, which reaches the player as the
            // failure text about a changed or unplayable video.
            if (video == m_video && m_served)
                file = VideoPlaybackFile{*m_served, m_dir.path(), m_vaultKey};
            return file;
        });
    }

    void cleanup() { m_server.reset(); }

    void theAddressNamesTheVersion()
    {
        VideoPlaybackAsset asset(source(), connector());
        QCOMPARE(asset.url().toString(),
                 QStringLiteral("kivora-video://vault/") + m_media.id.toString(QUuid::WithoutBraces).toUpper()
                     + QStringLiteral(".mp4"));
    }

    void loadingRequests_data()
    {
        QTest::addColumn<bool>("information");
        QTest::addColumn<bool>("data");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("toEnd");
        QTest::addColumn<qint64>("current");
        // One entry per onData call, in order; an empty list means that no bytes may arrive at
        // all.
        QTest::addColumn<QList<qint64>>("pieceSizes");
        // Where in m_source the delivered bytes must begin.
        QTest::addColumn<qint64>("firstByte");
        QTest::addColumn<QString>("failure");
        const QString invalid = QStringLiteral("视频位置无效。");
        QTest::newRow("information only") << true << false << 0LL << 0LL << false << 0LL << QList<qint64>() << 0LL << QString();
        QTest::newRow("two bytes") << false << true << 0LL << 2LL << false << 0LL << QList<qint64>{2} << 0LL << QString();
        // The length of 0 plays no part when toEnd is set: the reads cover 524288, 524288 and
        // 251424 bytes, together 1300000.
        QTest::newRow("all to the end in three reads")
            << true << true << 0LL << 0LL << true << 0LL << QList<qint64>{524288, 524288, 1300000 - 2 * 524288} << 0LL << QString();
        // 1299990 + 100 would end at 1300090, so only the last 10 bytes are delivered and the load
        // still succeeds.
        QTest::newRow("past the end is clipped")
            << false << true << 1299990LL << 100LL << false << 1299990LL << QList<qint64>{10} << 1299990LL << QString();
        // The size itself is a valid position with nothing after it, so the load succeeds without
        // data; one byte further, in the next row, is an error.
        QTest::newRow("offset at the size") << false << true << 1300000LL << 5LL << false << 1300000LL << QList<qint64>()
                                            << 0LL << QString();
        QTest::newRow("offset beyond the size") << false << true << 1300001LL << 5LL << false << 1300001LL
                                                << QList<qint64>() << 0LL << invalid;
        QTest::newRow("negative offset") << false << true << -1LL << 5LL << false << -1LL << QList<qint64>() << 0LL << invalid;
        QTest::newRow("negative length") << false << true << 0LL << -1LL << false << 0LL << QList<qint64>() << 0LL << invalid;
        // Bytes 0 to 599 count as already delivered, so 1000 - 600 = 400 bytes follow, starting at
        // 600.
        QTest::newRow("resumes at the current offset")
            << false << true << 0LL << 1000LL << false << 600LL << QList<qint64>{400} << 600LL << QString();
    }

    void loadingRequests()
    {
        QFETCH(bool, information);
        QFETCH(bool, data);
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        QFETCH(bool, toEnd);
        QFETCH(qint64, current);
        QFETCH(QList<qint64>, pieceSizes);
        QFETCH(qint64, firstByte);
        QFETCH(QString, failure);
        VideoPlaybackAsset asset(source(), connector());
        RecordedLoad load;
        load.request->wantsContentInformation = information;
        if (data)
            load.request->dataRequest = VideoLoadingRequest::DataRequest{offset, length, toEnd, current};
        asset.startLoading(load.request);
        QTRY_VERIFY(load.finished);
        QCOMPARE(load.failure.value_or(QString()), failure);
        // The load must already be off the asset's books when the request hears that it is
        // finished.
        QCOMPARE(asset.runningLoads(), 0);
        if (information)
            QCOMPARE(load.request->contentInformation,
                     std::optional(VideoContentInformation{QStringLiteral("public.mpeg-4"), 1300000, true}));
        else
            QVERIFY(!load.request->contentInformation);
        QList<qint64> sizes;
        for (const QByteArray &piece : std::as_const(load.pieces))
            sizes.append(piece.size());
        QCOMPARE(sizes, pieceSizes);
        const QByteArray bytes = load.bytes();
        // Compares content as well as amount: the same number of bytes from a wrong offset would
        // fail here.
        QVERIFY(bytes == m_source.mid(firstByte, bytes.size()));
        // The asset moves currentOffset along with what it delivers: the resumed row ends at 600 +
        // 400 = 1000, the clipped one at 1299990 + 10 = 1300000.
        if (data && failure.isEmpty())
            QCOMPARE(load.request->dataRequest->currentOffset, std::max(offset, current) + bytes.size());
        // One connection per request, closed at its end.
        QTRY_COMPARE(m_server->connectionCount(), 0);
    }

    void aReplacedCopyFailsTheNextRead()
    {
        // Two windows of reads long, so that reads are still to be sent when the copy is
        // replaced, beyond the ones already on their way.
        const QString plain = m_dir.filePath(QStringLiteral("long"));
        const QByteArray longSource = writeRandomFile(plain, 2 * VideoPlaybackConnection::readWindow * 524288);
        const VaultMedia longMedia = VaultMedia::store(plain, m_dir.path(), m_vaultKey);
        QFile::remove(plain);
        m_served = longMedia;
        VideoPlaybackAsset asset(VideoPlaybackSource::make(m_family, m_device, m_video, longMedia.id, m_playbackKey),
                                 connector());
        RecordedLoad load;
        load.request->dataRequest = VideoLoadingRequest::DataRequest{0, 0, true, 0};
        // The computer replaces its copy after the first range went out.
        load.request->onData = [&](const QByteArray &bytes) {
            // This callback replaces the one RecordedLoad installed, so it has to record the piece
            // itself.
            load.pieces.append(bytes);
            // Repeated for each later piece, which changes nothing once m_served is empty.
            m_served.reset();
        };
        asset.startLoading(load.request);
        QTRY_VERIFY(load.finished);
        // Reads already answered before the change still deliver the version they asked for;
        // the first read answered after it fails. Before the first range is handed over, the
        // reader has received at most two replies (one being opened, one waiting) and asked
        // for a window beyond them.
        QVERIFY(load.pieces.size() >= 1 && load.pieces.size() <= 2 + VideoPlaybackConnection::readWindow);
        // What arrived before the failure must be an unbroken beginning of the old version, with
        // no gap and nothing from elsewhere.
        QVERIFY(longSource.startsWith(load.bytes()));
        QVERIFY(load.bytes().size() < longSource.size());
        QCOMPARE(load.failure, std::optional<QString>(QStringLiteral("这台电脑上的视频已变化或暂不可播放。")));
    }

    void cancellingEndsQuietly_data()
    {
        QTest::addColumn<bool>("wholeAsset");
        QTest::newRow("one request") << false;
        QTest::newRow("the asset") << true;
    }

    void cancellingEndsQuietly()
    {
        QFETCH(bool, wholeAsset);
        VideoPlaybackAsset asset(source(), connector());
        RecordedLoad load;
        load.request->dataRequest = VideoLoadingRequest::DataRequest{0, 0, true, 0};
        const quint64 identity = asset.startLoading(load.request);
        // Waits until the server sees the connection, so that the cancelling meets a load under
        // way and not one still to start.
        QTRY_COMPARE(m_server->connectionCount(), 1);
        if (wholeAsset)
            asset.cancel();
        else
            asset.cancelLoading(identity);
        // Checked without returning to the event loop: cancelling takes effect at once, while the
        // server notices the closed connection a little later.
        QCOMPARE(asset.runningLoads(), 0);
        QTRY_COMPARE(m_server->connectionCount(), 0);
        // Gives a late reply or callback time to show itself before the checks below.
        QTest::qWait(100);
        // A cancelled request hears neither success nor failure.
        QVERIFY(!load.finished);
        QVERIFY(load.bytes().size() < m_source.size());
        if (wholeAsset) {
            RecordedLoad later;
            later.request->wantsContentInformation = true;
            // Cancelling the asset is final: a later request is not started, even one that asks
            // only for information.
            asset.startLoading(later.request);
            QCOMPARE(asset.runningLoads(), 0);
        }
    }

    void probe_data()
    {
        QTest::addColumn<bool>("served");
        QTest::addColumn<QString>("failure");
        QTest::newRow("readable") << true << QString();
        QTest::newRow("not cached") << false << QStringLiteral("这台电脑上的视频已变化或暂不可播放。");
    }

    void probe()
    {
        QFETCH(bool, served);
        QFETCH(QString, failure);
        if (!served)
            m_served.reset();
        // waitFor runs the event loop until the task ends, which lets the server in this same
        // process answer. The lambda and its references live until the whole expression is done,
        // so the coroutine can use them throughout.
        const QString outcome = QCoro::waitFor([&]() -> QCoro::Task<QString> {
            try {
                QCoro::Task<void> probing = VideoPlaybackAsset::probe(source(), connector());
                co_await probing;
                co_return QString();
            } catch (const std::exception &error) {
                // Turns the exception into its text, so that both rows compare one string and
                // success is the empty one.
                co_return QString::fromUtf8(error.what());
            }
        }());
        QCOMPARE(outcome, failure);
        // The probe has to close its connection after a failure as well as after a success.
        QTRY_COMPARE(m_server->connectionCount(), 0);
    }
};

} // namespace

KIVORA_REGISTER_TEST(VideoPlaybackAssetTest)
#include "VideoPlaybackAssetTest.moc"
