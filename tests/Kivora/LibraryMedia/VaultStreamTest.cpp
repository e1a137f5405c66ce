/*
 * Seals random bytes into a vault file and checks that the two sets of C callbacks give the same
 * bytes back. On the mpv side, `vaultStreamOpen` fills an `mpv_stream_cb_info` whose functions all
 * work on one cookie, a `VaultReader`; the cookie exists only after an answer of 0 and goes back
 * through `close_fn`. On the FFmpeg side, `vaultPacketRead` and `vaultPacketSeek` are called
 * directly on a `VaultReader` made by the test. Both sides report failure as a negative number,
 * but they tell the end of the data differently.
 */
#include "LibraryMediaVideos.h"
#include "Kivora/LibraryMedia/VaultStream.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"

#include "KivoraCore/Video/VaultReader.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavutil/error.h>
}

#include <mpv/client.h>

using namespace kivora;
using namespace kivora::test;

namespace {

/// Three and a half vault chunks of random bytes, sealed.
struct RandomVault {
    // Declared first, so the folder exists before the constructor body writes into it and is
    // removed only after the other members are gone.
    QTemporaryDir dir;
    // Three full chunks and a short fourth of 1234 bytes, so that reading to the end also meets a
    // partial chunk.
    QByteArray plain = Crypto::randomBytes(3 * VaultMedia::vaultChunkLength + 1234);
    QByteArray key = Crypto::randomBytes(32);
    VaultInput input;

    RandomVault()
    {
        QFile source(dir.filePath(QStringLiteral("plain.bin")));
        if (source.open(QIODevice::WriteOnly))
            source.write(plain);
        // Closing flushes the buffered bytes; without it `sealVideo`, which opens the file by
        // name, could seal a shortened video.
        source.close();
        input = sealVideo(source.fileName(), dir.path(), key);
        // With the plain file gone, bytes that match `plain` can only have come from the sealed
        // one.
        QFile::remove(source.fileName());
    }
    QString vaultPath() const { return QDir(input.folder).filePath(input.media.fileName()); }
};

/// Opens the stream at `address`; the cookie's reads, or the open's answer.
int openVaultStream(MediaSource &source, const char *address, mpv_stream_cb_info &info)
{
    // The callback takes a writable `char *`, so the constant address is copied; the copy lives
    // until the open has returned.
    QByteArray text(address);
    return vaultStreamOpen(&source, text.data(), &info);
}

} // namespace

class VaultStreamTest : public QObject {
    Q_OBJECT

private slots:
    // The address must match exactly: one more slash or one capital letter is enough for a
    // refusal.
    void opensOnlyItsOneAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("answer");
        QTest::newRow("the address") << QByteArray("kivoravault://video") << 0;
        QTest::newRow("trailing slash") << QByteArray("kivoravault://video/") << int(MPV_ERROR_LOADING_FAILED);
        QTest::newRow("capital letter") << QByteArray("kivoravault://Video") << int(MPV_ERROR_LOADING_FAILED);
        QTest::newRow("file address") << QByteArray("file:///etc/hostname") << int(MPV_ERROR_LOADING_FAILED);
        QTest::newRow("empty") << QByteArray("") << int(MPV_ERROR_LOADING_FAILED);
    }
    void opensOnlyItsOneAddress()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, answer);
        RandomVault vault;
        MediaSource source(vault.input);
        // Zeroed, so a function pointer that the open leaves unset reads as null in the checks
        // below.
        mpv_stream_cb_info info{};
        QCOMPARE(openVaultStream(source, address.constData(), info), answer);
        // Only a successful open hands out a cookie, so only then is there something to check and
        // to close.
        if (answer == 0) {
            QVERIFY(info.cookie && info.read_fn && info.seek_fn && info.size_fn && info.close_fn);
            QVERIFY(!info.cancel_fn);
            info.close_fn(info.cookie);
        }
    }

    void refusesMissingArgumentsAndMissingFile()
    {
        RandomVault vault;
        MediaSource source(vault.input);
        mpv_stream_cb_info info{};
        char address[] = "kivoravault://video";
        QCOMPARE(vaultStreamOpen(nullptr, address, &info), int(MPV_ERROR_LOADING_FAILED));
        QCOMPARE(vaultStreamOpen(&source, nullptr, &info), int(MPV_ERROR_LOADING_FAILED));
        QCOMPARE(vaultStreamOpen(&source, address, nullptr), int(MPV_ERROR_LOADING_FAILED));
        // The source was built while the file was there, and the arguments are now the valid ones,
        // so this refusal comes from the missing file alone.
        QVERIFY(QFile::remove(vault.vaultPath()));
        QCOMPARE(vaultStreamOpen(&source, address, &info), int(MPV_ERROR_LOADING_FAILED));
    }

    void readsThePlaintextAndSeeksWithinIt()
    {
        RandomVault vault;
        MediaSource source(vault.input);
        mpv_stream_cb_info info{};
        QCOMPARE(openVaultStream(source, "kivoravault://video", info), 0);
        // The size told to mpv is that of the plaintext. The file itself is longer, since sealing
        // adds `vaultBoxOverhead` bytes to a chunk.
        QCOMPARE(info.size_fn(info.cookie), vault.plain.size());
        QVERIFY(QFileInfo(vault.vaultPath()).size() > vault.plain.size());

        QByteArray all;
        char buffer[100000];
        // Stops at 0 for the end and at a negative answer for a failure; a failed read would leave
        // `all` too short for the comparison after the loop.
        for (int64_t n; (n = info.read_fn(info.cookie, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        QCOMPARE(all, vault.plain);

        const int64_t size = vault.plain.size();
        // The end itself is a valid position, where a read gives 0 bytes; one byte further is
        // refused, as is a negative offset.
        QCOMPARE(info.seek_fn(info.cookie, size), size);
        QCOMPARE(info.read_fn(info.cookie, buffer, sizeof buffer), 0);
        QCOMPARE(info.seek_fn(info.cookie, 1000), 1000);
        QCOMPARE(info.seek_fn(info.cookie, size + 1), -1);
        QCOMPARE(info.seek_fn(info.cookie, -1), -1);
        // The two refused seeks left the reader at 1000, so the next read starts there.
        QCOMPARE(static_cast<VaultReader *>(info.cookie)->position(), 1000);
        QCOMPARE(info.read_fn(info.cookie, buffer, 10), 10);
        QCOMPARE(QByteArray(buffer, 10), vault.plain.mid(1000, 10));
        // A count beyond what a signed count holds is refused without touching the reader.
        QCOMPARE(info.read_fn(info.cookie, buffer, uint64_t(-1)), -1);
        // 1000 plus the ten bytes read before the refused call.
        QCOMPARE(static_cast<VaultReader *>(info.cookie)->position(), 1010);
        QCOMPARE(info.read_fn(info.cookie, nullptr, 10), -1);
        QCOMPARE(vaultStreamRead(nullptr, buffer, 10), -1);
        QCOMPARE(vaultStreamSeek(nullptr, 0), -1);
        QCOMPARE(vaultStreamSize(nullptr), -1);
        info.close_fn(info.cookie);
    }

    void damagedChunkFailsItsReadsOnly()
    {
        RandomVault vault;
        // One sealed chunk in the file. Byte 2 * box + 500 therefore lies in the third box, which
        // holds the plaintext from 2 * vaultChunkLength onwards.
        const qint64 box = VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead;
        QVERIFY(flipByte(vault.vaultPath(), 2 * box + 500));
        MediaSource source(vault.input);
        mpv_stream_cb_info info{};
        QCOMPARE(openVaultStream(source, "kivoravault://video", info), 0);
        char buffer[4096];
        QCOMPARE(info.read_fn(info.cookie, buffer, sizeof buffer), int64_t(sizeof buffer));
        // Seeking into the damaged chunk still succeeds; the damage shows only when its bytes are
        // read.
        QCOMPARE(info.seek_fn(info.cookie, 2 * VaultMedia::vaultChunkLength + 10), 2 * VaultMedia::vaultChunkLength + 10);
        QCOMPARE(info.read_fn(info.cookie, buffer, sizeof buffer), -1);
        // After the failed read the same cookie can go back to the intact second chunk and read
        // on, so a failure does not end the stream.
        QCOMPARE(info.seek_fn(info.cookie, VaultMedia::vaultChunkLength), VaultMedia::vaultChunkLength);
        QCOMPARE(info.read_fn(info.cookie, buffer, sizeof buffer), int64_t(sizeof buffer));
        info.close_fn(info.cookie);
    }

    // Each row starts with the reader at 100. From there -50 gives 50, while -101 would give -1
    // and is refused, leaving the reader at 100.
    void ffmpegCallbacksFollowTheirOrigins_data()
    {
        QTest::addColumn<int64_t>("offset");
        QTest::addColumn<int>("whence");
        QTest::addColumn<int64_t>("answer");
        QTest::addColumn<int64_t>("positionAfter");
        // Must stay equal to the length of `RandomVault::plain`, as the rows counted from the end
        // depend on it.
        const int64_t size = 3 * VaultMedia::vaultChunkLength + 1234;
        QTest::newRow("from start") << int64_t(10) << SEEK_SET << int64_t(10) << int64_t(10);
        // The extra flag changes nothing: the answer is the same as for the plain SEEK_SET row.
        QTest::newRow("from start, forced") << int64_t(10) << (SEEK_SET | 0x20000) << int64_t(10) << int64_t(10);
        QTest::newRow("from current") << int64_t(-50) << SEEK_CUR << int64_t(50) << int64_t(50);
        QTest::newRow("from end") << int64_t(-4) << SEEK_END << size - 4 << size - 4;
        QTest::newRow("the end itself") << int64_t(0) << SEEK_END << size << size;
        // Asks for the length only: the answer is the size, and the reader stays at 100.
        QTest::newRow("size query") << int64_t(0) << 0x10000 << size << int64_t(100);
        QTest::newRow("beyond the end") << int64_t(1) << SEEK_END << int64_t(-1) << int64_t(100);
        QTest::newRow("before the start") << int64_t(-101) << SEEK_CUR << int64_t(-1) << int64_t(100);
        // 100 plus the largest int64_t does not fit, and signed overflow is undefined in C++, so
        // the sum has to be checked before it is formed.
        QTest::newRow("overflow") << std::numeric_limits<int64_t>::max() << SEEK_CUR << int64_t(-1) << int64_t(100);
        QTest::newRow("unknown origin") << int64_t(0) << 7 << int64_t(-1) << int64_t(100);
    }
    void ffmpegCallbacksFollowTheirOrigins()
    {
        QFETCH(int64_t, offset);
        QFETCH(int, whence);
        QFETCH(int64_t, answer);
        QFETCH(int64_t, positionAfter);
        RandomVault vault;
        VaultReader reader(vault.input.media, vault.input.folder, vault.key);
        // The starting point that the rows with SEEK_CUR, and those that expect an unchanged
        // position, count on.
        reader.seek(100);
        QCOMPARE(vaultPacketSeek(&reader, offset, whence), answer);
        QCOMPARE(reader.position(), positionAfter);
    }

    void ffmpegReadsEndWithEndOfFileAndFailWithMinusOne()
    {
        RandomVault vault;
        VaultReader reader(vault.input.media, vault.input.folder, vault.key);
        uint8_t buffer[1000];
        QCOMPARE(vaultPacketRead(&reader, buffer, 1000), 1000);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 1000), vault.plain.first(1000));
        reader.seek(quint64(vault.plain.size()));
        // FFmpeg wants AVERROR_EOF at the end of the data, where the mpv read callback answers 0.
        QCOMPARE(vaultPacketRead(&reader, buffer, 1000), AVERROR_EOF);
        QCOMPARE(vaultPacketRead(nullptr, buffer, 1000), -1);
        QCOMPARE(vaultPacketSeek(nullptr, 0, SEEK_SET), int64_t(-1));
        // A second reader is made after the cut. Its construction goes through, and the read
        // answers -1, which keeps a damaged file apart from a normal end.
        QVERIFY(truncateFile(vault.vaultPath(), 1000));
        VaultReader cut(vault.input.media, vault.input.folder, vault.key);
        QCOMPARE(vaultPacketRead(&cut, buffer, 1000), -1);
    }
};

KIVORA_REGISTER_TEST(VaultStreamTest)
#include "VaultStreamTest.moc"
