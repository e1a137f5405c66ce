/*
 * Moves files in pieces from a folder standing for the old computer to a staging folder standing
 * for the new one, and checks both ends. `readChunk` cuts a piece out of the source file,
 * `prepareStagedFile` decides how much of a staged file may stay and returns that length, and
 * `appendChunk` continues from there. The entry, with its path, size and SHA-256 digest, is what
 * both sides measure the bytes against. One `StagedFileDigest` goes along with all appends to a
 * file, and the last append compares the result with the entry. Temporary folders keep the tests
 * independent of each other.
 */
#include "KivoraCore/Migration/MigrationServer.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using kivora::test::pairingFailureOf;

namespace {

// The full chunk length. Offsets are multiples of it, and only the last chunk of a file may be
// shorter.
constexpr qint64 mebibyte = 1'048'576;

// Bytes that can be made again from the length alone. The value depends only on the position, so a
// shorter pattern is a true beginning of a longer one; `keptLengths` relies on this for its partly
// staged files.
QByteArray patternBytes(qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // `i * 7` alone repeats every 256 bytes; `i / 4093` moves the pattern on by one after every
    // 4093 bytes, so neighbouring blocks do not all look alike.
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char((i * 7 + i / 4093) & 0xff);
    return bytes;
}

// Describes the complete content, whatever is written to disk afterwards. Tests make a file short
// or damaged by writing other bytes than those given here.
MigrationEntry entryFor(const QString &path, const QByteArray &content)
{
    return {path, content.size(), Crypto::sha256(content)};
}

// A failed check returns from this helper only: the test is marked as failed, but the caller runs
// on. The file is closed on return, so the bytes are on disk for the next reader.
void writeChunkFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A file that cannot be opened looks the same as an empty one, so compare the result with content
// that is not empty.
QByteArray chunkFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MigrationChunkTest : public QObject {
    Q_OBJECT

private slots:
    // Every chunk read on the old side and appended on the new side gives the file back.
    void fileTravelsInChunks_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("chunkLengths");
        // 1,048,577 bytes travel as 1,048,576 and then 1. The next row makes sure that an exact
        // multiple has no empty chunk at its end.
        QTest::newRow("one byte over a mebibyte") << mebibyte + 1 << QList<qint64>{mebibyte, 1};
        QTest::newRow("exactly a mebibyte") << mebibyte << QList<qint64>{mebibyte};
        QTest::newRow("small") << qint64(10) << QList<qint64>{10};
    }

    void fileTravelsInChunks()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, chunkLengths);
        QTemporaryDir old, staged;
        const QByteArray content = patternBytes(size);
        const MigrationEntry entry = entryFor("data/a/file", content);
        writeChunkFile(old.filePath(entry.path), content);
        // Nothing is staged yet, so the transfer starts at 0.
        QCOMPARE(MigrationSnapshot::prepareStagedFile(entry, staged.path()), 0);
        // Declared outside the loop because it has to live through all chunks of the file.
        MigrationSnapshot::StagedFileDigest digest;
        qint64 offset = 0;
        for (qint64 length : chunkLengths) {
            const QByteArray chunk = MigrationLAN::Server::readChunk(entry, old.path(), offset);
            QCOMPARE(chunk.size(), length);
            MigrationSnapshot::appendChunk(chunk, entry, staged.path(), offset, digest);
            offset += length;
        }
        QCOMPARE(chunkFileBytes(staged.filePath(entry.path)), content);
        // Preparing the finished file again keeps all of it, which means the full length and the
        // digest both agree with the entry.
        QCOMPARE(MigrationSnapshot::prepareStagedFile(entry, staged.path()), size);
    }

    // An offset has to be a multiple of a mebibyte, not negative, and below the size. Each row
    // breaks one of these: 1 and 1,048,575 are not aligned, 1,048,576 is aligned but leaves
    // nothing to read, and an empty file has no valid offset at all, not even 0.
    void oldSideRefusesOffsets_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("1") << mebibyte << qint64(1);
        QTest::newRow("one short of a mebibyte") << mebibyte << mebibyte - 1;
        QTest::newRow("the size") << mebibyte << mebibyte;
        QTest::newRow("negative") << mebibyte << -mebibyte;
        QTest::newRow("empty file") << qint64(0) << qint64(0);
    }

    void oldSideRefusesOffsets()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, offset);
        QTemporaryDir old;
        const QByteArray content = patternBytes(size);
        const MigrationEntry entry = entryFor("data/f", content);
        writeChunkFile(old.filePath(entry.path), content);
        QCOMPARE(pairingFailureOf([&] { MigrationLAN::Server::readChunk(entry, old.path(), offset); }),
                 MigrationLAN::Server::invalidOffsetText);
    }

    void shortSnapshotFileIsIncomplete()
    {
        QTemporaryDir old;
        const QByteArray content = patternBytes(100);
        const MigrationEntry entry = entryFor("data/f", content);
        // The entry promises 100 bytes and the disk holds 60. The chunk at 0 would have to be 100
        // long, so the read fails and does not pass on the 60.
        writeChunkFile(old.filePath(entry.path), content.left(60));
        QCOMPARE(pairingFailureOf([&] { MigrationLAN::Server::readChunk(entry, old.path(), 0); }),
                 MigrationLAN::Server::incompleteSnapshotText);
    }

    // What a new run keeps of a staged file.
    void keptLengths_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("stagedLength");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<qint64>("kept");
        // 3,500,000 / 1,048,576 is 3.3, so three whole mebibytes stay: 3 * 1,048,576 = 3,145,728.
        // The rest is cut off because the next chunk has to start at a multiple.
        QTest::newRow("partial: whole mebibytes") << qint64(10'000'000) << qint64(3'500'000) << false << qint64(3'145'728);
        QTest::newRow("longer than the entry") << qint64(10'000'000) << qint64(10'000'001) << false << qint64(0);
        QTest::newRow("complete") << qint64(3'000'000) << qint64(3'000'000) << false << qint64(3'000'000);
        QTest::newRow("full length, wrong digest") << qint64(3'000'000) << qint64(3'000'000) << true << qint64(0);
        // -1 stands for no staged file at all, unlike 0, which would write an empty one.
        QTest::newRow("missing") << qint64(5) << qint64(-1) << false << qint64(0);
    }

    void keptLengths()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, stagedLength);
        QFETCH(bool, damaged);
        QFETCH(qint64, kept);
        QTemporaryDir staged;
        const QByteArray content = patternBytes(size);
        const MigrationEntry entry = entryFor("data/x/y.bin", content);
        if (stagedLength >= 0) {
            QByteArray stagedBytes = patternBytes(stagedLength);
            if (damaged)
                stagedBytes[17] = char(stagedBytes[17] ^ 1);
            writeChunkFile(staged.filePath(entry.path), stagedBytes);
        }
        QCOMPARE(MigrationSnapshot::prepareStagedFile(entry, staged.path()), kept);
        // The file on disk must have been cut to the returned length, as the next chunk is
        // appended at that offset. `QFileInfo` reports 0 for a missing file too.
        QCOMPARE(QFileInfo(staged.filePath(entry.path)).size(), kept);
    }

    void emptyEntries()
    {
        QTemporaryDir staged;
        const MigrationEntry empty = entryFor("data/empty", {});
        // An empty file has no chunks, so preparing it already creates it in its final form.
        QCOMPARE(MigrationSnapshot::prepareStagedFile(empty, staged.path()), 0);
        QVERIFY(QFileInfo::exists(staged.filePath("data/empty")));
        MigrationSnapshot::StagedFileDigest digest;
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::appendChunk({}, empty, staged.path(), 0, digest); }),
                 MigrationSnapshot::chunkLengthText);
        // 32 bytes, the right length for a digest, but not the digest of empty content. It has to
        // be caught while preparing, since no append follows that could notice.
        const MigrationEntry wrongDigest{"data/empty2", 0, QByteArray(32, 'z')};
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::prepareStagedFile(wrongDigest, staged.path()); }),
                 MigrationSnapshot::emptyFileMismatchText);
    }

    void appendRefusals()
    {
        QTemporaryDir staged;
        const QByteArray content = patternBytes(mebibyte + 10);
        const MigrationEntry entry = entryFor("data/f", content);
        MigrationSnapshot::prepareStagedFile(entry, staged.path());
        const QByteArray first = content.left(mebibyte);
        MigrationSnapshot::StagedFileDigest digest;
        // The file has more than a mebibyte left at offset 0, so a chunk of 100 bytes is too short
        // there.
        QCOMPARE(pairingFailureOf(
                     [&] { MigrationSnapshot::appendChunk(first.left(100), entry, staged.path(), 0, digest); }),
                 MigrationSnapshot::chunkLengthText);
        MigrationSnapshot::appendChunk(first, entry, staged.path(), 0, digest);
        // The file has grown to a mebibyte, so offset 0 no longer matches its end. Appending the
        // chunk a second time would double the data.
        QCOMPARE(pairingFailureOf([&] { MigrationSnapshot::appendChunk(first, entry, staged.path(), 0, digest); }),
                 MigrationSnapshot::progressChangedText);
        QCOMPARE(QFileInfo(staged.filePath(entry.path)).size(), mebibyte);
        // The last chunk does not match the digest: the file is emptied for a new fetch.
        QByteArray wrongTail = content.mid(mebibyte);
        // Only one bit changes and the length stays 10, so the chunk passes the length check and
        // fails on the digest.
        wrongTail[0] = char(wrongTail[0] ^ 1);
        QCOMPARE(pairingFailureOf(
                     [&] { MigrationSnapshot::appendChunk(wrongTail, entry, staged.path(), mebibyte, digest); }),
                 MigrationSnapshot::fileMismatchText);
        QCOMPARE(QFileInfo(staged.filePath(entry.path)).size(), 0);
    }

    // A resumed file's digest reads the part kept on disk: a kept part damaged since it was
    // written (a crash lost a page) fails the completed file, which is emptied.
    void resumedFileIsCheckedWithItsKeptPart_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("kept part intact") << false;
        QTest::newRow("kept part damaged") << true;
    }

    void resumedFileIsCheckedWithItsKeptPart()
    {
        QFETCH(bool, damaged);
        QTemporaryDir staged;
        const QByteArray content = patternBytes(2 * mebibyte + 10);
        const MigrationEntry entry = entryFor("data/resumed", content);
        // Five bytes beyond the second mebibyte, which preparing has to cut off again.
        QByteArray kept = content.left(2 * mebibyte + 5);
        if (damaged)
            kept[mebibyte + 3] = char(kept[mebibyte + 3] ^ 1);
        writeChunkFile(staged.filePath(entry.path), kept);
        // The same length is kept whether or not the part is damaged: an incomplete file cannot be
        // compared with the digest yet.
        QCOMPARE(MigrationSnapshot::prepareStagedFile(entry, staged.path()), 2 * mebibyte);
        // A new digest that has seen no chunk, as after a restart. It has to take in the 2,097,152
        // bytes on disk before the last 10 can complete it.
        MigrationSnapshot::StagedFileDigest digest;
        const auto appendTail = [&] {
            MigrationSnapshot::appendChunk(content.mid(2 * mebibyte), entry, staged.path(), 2 * mebibyte, digest);
        };
        if (damaged) {
            QCOMPARE(pairingFailureOf(appendTail), MigrationSnapshot::fileMismatchText);
            QCOMPARE(QFileInfo(staged.filePath(entry.path)).size(), 0);
        } else {
            appendTail();
            QCOMPARE(chunkFileBytes(staged.filePath(entry.path)), content);
        }
    }
};

KIVORA_REGISTER_TEST(MigrationChunkTest)
#include "MigrationChunkTest.moc"
