// The cache's download of one media file from an HTTPS site on 127.0.0.1: what it accepts,
// what it refuses with which sentence, and that a refused download leaves no file behind.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/VideoCache/CacheDownload.h"
#include "KivoraCore/VideoCache/VideoCacheTransfer.h"
#include "tests/KivoraCore/VideoCache/CacheTestSite.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

namespace {

using Answer = test::CacheTestSite::Answer;

// Runs single downloads against prepared server answers and compares what comes back with one
// fixed body of 300'003 bytes. initTestCase() starts one site and gives each server behaviour a
// path of its own; the tests then point a CacheDownload at such a path with limits of their
// choosing. downloadOutcome() drives the download to its end and folds success, refusal and
// timeout into one line of text, so a single table can hold them. Each test downloads into its own
// temporary folder and looks there for leftovers, while the site is shared and its answers stay
// the same after the setup.
const QByteArray downloadedBody = QByteArray(300'000, 'v') + "end";

/// The outcome of a download as a line: "ok <bytes>", "onlineOnly" or the error's text.
QString downloadOutcome(CacheDownload &download, const QString &destination)
{
    // The spy has to exist before start(): a signal sent while start() still runs would otherwise
    // be lost. For the same reason isFinished() is asked first, since wait() only counts signals
    // that arrive after it is called and would sit out its 20 seconds for a download that has
    // already ended.
    QSignalSpy finished(&download, &CacheDownload::finished);
    download.start();
    if (!download.isFinished() && !finished.wait(20'000))
        return QStringLiteral("never finished");
    // failure() is empty after a success and otherwise holds the exception, which can only be told
    // apart by throwing it again.
    if (!download.failure()) {
        QFile file(destination);
        // A reported success is checked against the disk: equal content gives "ok same", other
        // content "ok different", and a file that cannot be opened "ok but no file". The table
        // expects "ok same", so a truncated or badly joined file fails its row.
        return file.open(QIODevice::ReadOnly) ? QStringLiteral("ok %1").arg(file.readAll() == downloadedBody ? "same" : "different")
                                              : QStringLiteral("ok but no file");
    }
    // Handlers are tried in order, so the specific type stands before std::exception. It yields a
    // fixed word because the rows for playlists and manifests check the kind of refusal, whereas
    // the other refusals are compared by the sentence a user would read.
    try {
        std::rethrow_exception(download.failure());
    } catch (const CacheOnlineOnly &) {
        return QStringLiteral("onlineOnly");
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

// The tests only read the site's answers, so they can run in any order or alone.
class CacheDownloadTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. If the site does not start, QVERIFY2 leaves this function and Qt
    // Test runs none of the tests, so they never work with an unserved address.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_site.start(&error), qPrintable(error));
        const QByteArray file = "Content-Type: video/mp4\r\n";
        const QByteArray body = downloadedBody;
        m_site.setAnswer("/video.mp4", {test::CacheTestSite::response("200 OK", file, body)});
        // Without Content-Length or chunks, the closing of the connection is the only end mark the
        // body has, so this answer must be accepted as complete although its size was never
        // announced.
        m_site.setAnswer("/no-length.mp4", {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n\r\n" + body});
        // The header block is empty here: a missing content type is no reason for refusal, unlike
        // one that names a playlist.
        m_site.setAnswer("/no-type.mp4", {test::CacheTestSite::response("200 OK", {}, body)});
        // Announces one byte more than it sends, then closes.
        m_site.setAnswer("/short.mp4", {"HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: "
                                        + QByteArray::number(body.size() + 1) + "\r\nConnection: close\r\n\r\n" + body});
        // 100 bytes of an announced 1000. The headers agree with the body, so only the status 206,
        // or the range, shows that this is not the whole file.
        m_site.setAnswer("/partial.mp4", {test::CacheTestSite::response("206 Partial Content",
                                                                        file + "Content-Range: bytes 0-99/1000\r\n", body.left(100))});
        m_site.setAnswer("/to-http.mp4", {test::CacheTestSite::response(
                                              "302 Found", "Location: http://127.0.0.1:9/video.mp4\r\n", {})});
        // The target is the good file on this same site, with a user name and password put into
        // the address. Only that part differs from the redirect that is accepted, so the refusal
        // can have no other cause.
        m_site.setAnswer("/to-user.mp4", {test::CacheTestSite::response(
                                              "302 Found", "Location: " + m_site.address("/video.mp4").toString().replace("https://", "https://kid:pw@").toUtf8() + "\r\n", {})});
        m_site.setAnswer("/to-https.mp4", {test::CacheTestSite::response(
                                               "302 Found", "Location: " + m_site.address("/video.mp4").toEncoded() + "\r\n", {})});
        // The body in chunks of 64 KiB (the last one shorter), sent in pieces that cut them.
        QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nTransfer-Encoding: chunked\r\n\r\n";
        // 300'003 bytes make four chunks of 65'536 and a last one of 37'859, announced in
        // hexadecimal as 10000 and 93e3. qMin keeps the last size equal to what mid() really
        // returns; a wrong size would break the framing.
        for (qsizetype at = 0; at < body.size(); at += 65536)
            chunked += QByteArray::number(qMin<qsizetype>(65536, body.size() - at), 16) + "\r\n" + body.mid(at, 65536) + "\r\n";
        // The zero-sized chunk and the blank line end the body. Pieces of 40'000 bytes do not line
        // up with the chunks, so chunk headers and data arrive split across reads.
        m_site.setAnswer("/chunked.mp4", {chunked + "0\r\n\r\n", -1, 40'000, 1});
        // The last chunk never comes: the server closes after the data.
        m_site.setAnswer("/chunked-cut.mp4", {chunked});
        m_site.setAnswer("/empty.mp4", {test::CacheTestSite::response("200 OK", file, {})});
        // The unusual capitals matter: content types are compared without regard to case, and this
        // row fails if that is lost. The next answer adds a charset parameter, which must not hide
        // the type either.
        m_site.setAnswer("/playlist.m3u8", {test::CacheTestSite::response("200 OK", "Content-Type: Application/X-MpegURL\r\n", "#EXTM3U\n")});
        m_site.setAnswer("/apple.m3u8", {test::CacheTestSite::response("200 OK", "Content-Type: application/vnd.apple.mpegurl; charset=utf-8\r\n", "#EXTM3U\n")});
        m_site.setAnswer("/manifest.mpd", {test::CacheTestSite::response("200 OK", "Content-Type: application/dash+xml\r\n", "<MPD/>")});
        m_site.setAnswer("/missing.mp4", {test::CacheTestSite::response("404 Not Found", "Content-Type: text/html\r\n", "no")});
        // Headers and the first bytes, then silence with the connection open.
        m_site.setAnswer("/stall.mp4", {test::CacheTestSite::response("200 OK", file, body), 2000});
        // Stops after 10 bytes, inside the status line, so the stall is met before any header is
        // known.
        m_site.setAnswer("/stall-head.mp4", {test::CacheTestSite::response("200 OK", file, body), 10});
    }

    // Qt Test calls this before the function of the same name and runs that one once per row. The
    // columns are fetched there by name and type, so both sides have to change together.
    void refusesWhatIsNotOneCompleteFile_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("reserveBytes");
        QTest::addColumn<QString>("outcome");
        // The reserve is the disk space to be left free. Zero keeps the ordinary rows from
        // depending on how full the test machine is.
        const qint64 room = 0;
        const qint64 any = CacheDownloadLimits::defaultMaxBytes;
        // Many different causes share this sentence, so a row that expects it proves the refusal
        // but not which check made it.
        const QString incomplete = QStringLiteral("未取得完整视频，可继续网页播放。");
        const QString tooLarge = QStringLiteral("视频文件超过了缓存的大小上限。");
        QTest::newRow("complete file") << QByteArray("/video.mp4") << any << room << QStringLiteral("ok same");
        QTest::newRow("no length header") << QByteArray("/no-length.mp4") << any << room << QStringLiteral("ok same");
        QTest::newRow("no content type") << QByteArray("/no-type.mp4") << any << room << QStringLiteral("ok same");
        QTest::newRow("redirect to https") << QByteArray("/to-https.mp4") << any << room << QStringLiteral("ok same");
        QTest::newRow("chunked body") << QByteArray("/chunked.mp4") << any << room << QStringLiteral("ok same");
        QTest::newRow("chunked body without its end") << QByteArray("/chunked-cut.mp4") << any << room << incomplete;
        // A chunked body announces no total, so the limit of 1000 bytes can only be noticed while
        // the data is counted. The row for the announced size covers the other way, where 300'003
        // is known from the header.
        QTest::newRow("chunked above the limit") << QByteArray("/chunked.mp4") << qint64(1000) << room << tooLarge;
        QTest::newRow("length lie") << QByteArray("/short.mp4") << any << room << incomplete;
        QTest::newRow("206 without range asked") << QByteArray("/partial.mp4") << any << room << incomplete;
        QTest::newRow("redirect to http") << QByteArray("/to-http.mp4") << any << room << incomplete;
        QTest::newRow("redirect with user") << QByteArray("/to-user.mp4") << any << room << incomplete;
        QTest::newRow("empty body") << QByteArray("/empty.mp4") << any << room << incomplete;
        QTest::newRow("404") << QByteArray("/missing.mp4") << any << room << incomplete;
        QTest::newRow("HLS playlist any case") << QByteArray("/playlist.m3u8") << any << room << QStringLiteral("onlineOnly");
        QTest::newRow("apple mpegurl") << QByteArray("/apple.m3u8") << any << room << QStringLiteral("onlineOnly");
        QTest::newRow("DASH manifest") << QByteArray("/manifest.mpd") << any << room << QStringLiteral("onlineOnly");
        QTest::newRow("announced above the limit") << QByteArray("/video.mp4") << qint64(1000) << room << tooLarge;
        QTest::newRow("unannounced above the limit") << QByteArray("/no-length.mp4") << qint64(1000) << room << tooLarge;
        // 2^60 bytes is about 1.15 million terabytes, more than a test machine has free, so the
        // row needs no full disk. The cast comes before the shift because an int cannot be shifted
        // that far.
        QTest::newRow("no room on disk") << QByteArray("/video.mp4") << any << (qint64(1) << 60)
                                         << QStringLiteral("磁盘空间不足，无法缓存这个视频。");
        QTest::newRow("server stalls mid-body") << QByteArray("/stall.mp4") << any << room
                                                << QStringLiteral("视频服务器长时间没有发送数据，下载已停止。");
        QTest::newRow("server stalls in the head") << QByteArray("/stall-head.mp4") << any << room
                                                   << QStringLiteral("视频服务器长时间没有发送数据，下载已停止。");
    }

    // Every row gets a new folder, so the listing at the end shows only what this one download
    // left.
    void refusesWhatIsNotOneCompleteFile()
    {
        QFETCH(QByteArray, path);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, reserveBytes);
        QFETCH(QString, outcome);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString destination = folder.filePath(QStringLiteral("download"));
        CacheDownloadLimits limits;
        limits.maxBytes = maxBytes;
        limits.reserveBytes = reserveBytes;
        // Short enough that the two stalling rows end quickly, and far below the 20 seconds
        // downloadOutcome() waits, so a stall is reported by the download itself and not as "never
        // finished".
        limits.stallTimeoutMs = 700;
        limits.tls = m_site.clientTls();
        CacheDownload download(m_site.address(path), destination, limits);
        QCOMPARE(downloadOutcome(download, destination), outcome);
        // Whatever the outcome, the folder holds the accepted file or nothing.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        // The expected outcome decides the expected listing. Hidden files are listed too, so a
        // leftover with a leading dot would also fail the row.
        QCOMPARE(left, outcome.startsWith(QLatin1String("ok")) ? QStringList{QStringLiteral("download")} : QStringList{});
    }

    // The first signal argument is the number of bytes received, the second the total, which is
    // negative when the server gave none.
    void reportsProgressWithTheServersLength()
    {
        QTemporaryDir folder;
        CacheDownloadLimits limits;
        limits.tls = m_site.clientTls();
        // Both paths write to the same destination, so the second download starts with the first
        // one's file already in place.
        for (const QByteArray &path : {QByteArray("/video.mp4"), QByteArray("/no-length.mp4")}) {
            CacheDownload download(m_site.address(path), folder.filePath(QStringLiteral("download")), limits);
            QSignalSpy progress(&download, &CacheDownload::progress);
            QCOMPARE(downloadOutcome(download, folder.filePath(QStringLiteral("download"))), QStringLiteral("ok same"));
            QVERIFY(!progress.isEmpty());
            // The last report must reach the full 300'003 bytes; a final piece that is written but
            // not reported would fail here.
            QCOMPARE(progress.last().at(0).toLongLong(), qint64(downloadedBody.size()));
            QCOMPARE(progress.last().at(1).toLongLong() < 0, path == "/no-length.mp4");
        }
    }

    // Uses the answer that goes silent after 2000 bytes, so the transfer cannot complete before it
    // is cancelled.
    void cancelStopsTheTransferAndRemovesThePart()
    {
        QTemporaryDir folder;
        CacheDownloadLimits limits;
        limits.tls = m_site.clientTls();
        CacheDownload download(m_site.address("/stall.mp4"), folder.filePath(QStringLiteral("download")), limits);
        QSignalSpy finished(&download, &CacheDownload::finished);
        download.start();
        // The part file shows that the download has reached the disk. Cancelling earlier would
        // leave nothing to remove and the last check would prove nothing.
        QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("download.part"))));
        download.cancel();
        // The wait needs a signal sent after cancel() has returned, so this also fixes that the
        // end is announced later from the event loop and not inside the call.
        QVERIFY(finished.wait(5000));
        // A cancelled download counts as failed, so a caller that looks at failure() does not take
        // it for a finished file.
        QVERIFY(download.failure());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

private:
    // One site for all tests; it lives as long as the test object and so outlasts every download
    // made in a test.
    test::CacheTestSite m_site;
};

KIVORA_REGISTER_TEST(CacheDownloadTest)

} // namespace kivora

#include "CacheDownloadTest.moc"
