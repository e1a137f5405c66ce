// The receiver's chunk writer on a real shelf: chunks queued faster than the disk takes them
// land in order and the complete file is filed; a resumed file continues at its point; a
// failed write or a file that does not verify stops the writer with the file cut back.
#include "KivoraCore/Files/FileChunkWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/FileError.h"
#include "tests/support/TestRegistry.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

// Chunks are as long as the shelf's resume step, so each resume point used below, two chunks in,
// falls on a step.
constexpr qint64 writerChunk = FileShelf::resumeStep;

// Repeatable content in which misplaced chunks show. The i * 7 part alone repeats every 256 bytes;
// i / 4099 shifts it as the file goes on. Byte 1 is 7, and byte 4099 is (28693 + 1) & 0xff = 22
// where the plain pattern would give 21.
QByteArray writerBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4099) & 0xff);
    return bytes;
}

// The size and digest come from the bytes given here. A test that then sends other bytes gets a
// file that cannot verify.
StudyFile writerFileOf(const QByteArray &bytes)
{
    return {QUuid::createUuid(), QStringLiteral("lesson.mp4"), QStringLiteral("public.mpeg-4"), bytes.size(),
            Crypto::sha256(bytes), Date::now(), {}};
}

// A file that cannot be opened reads as empty, which fails the comparison with the expected
// content.
QByteArray writerFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Queues the chunks of `bytes` from `start` on, all at once.
void appendChunksFrom(FileChunkWriter &writer, const QByteArray &bytes, qint64 start)
{
    // The last chunk may be shorter, as mid stops at the end of the data. For 4 chunks + 1 byte
    // from chunk 2, the offsets are chunks 2, 3 and 4, and the last append carries one byte.
    for (qint64 offset = start; offset < bytes.size(); offset += writerChunk) {
        // end() counts queued bytes as soon as they are appended, whether or not they are on disk.
        // A failed check returns only from this helper, so the calling test goes on.
        QCOMPARE(writer.end(), offset);
        writer.append(bytes.mid(offset, writerChunk));
    }
}

} // namespace

// Each test appends chunks to a writer and then calls drain, which waits for the queue and throws
// what went wrong. Results are read after it: durable() for the bytes written, originalURL for the
// filed file and receivingURL for the partial one. Files left by an earlier upload are made by
// hand.
class FileChunkWriterTest : public QObject {
    Q_OBJECT

private slots:
    void queuedChunksLandInOrderAndTheFileIsFiled()
    {
        QTemporaryDir base;
        const FileShelf shelf(base.path(), QUuid::createUuid(), QUuid::createUuid());
        const QByteArray bytes = writerBytes(9 * writerChunk + 12345);
        const StudyFile file = writerFileOf(bytes);
        QAtomicInt progress;
        // The counter is atomic so that the callback may run on another thread than the test.
        FileChunkWriter writer(shelf, file, 0, [&progress] { progress.fetchAndAddOrdered(1); });
        appendChunksFrom(writer, bytes, 0);
        QCOMPARE(writer.end(), file.size);
        writer.drain();

        QVERIFY(writer.idle());
        QCOMPARE(writer.queuedBytes(), 0);
        QCOMPARE(writer.durable(), file.size);
        // Only a lower bound, so the test does not depend on how many chunks one progress call
        // covers.
        QVERIFY(progress.loadAcquire() >= 1);
        QCOMPARE(writerFileBytes(shelf.originalURL(file)), bytes);
        QVERIFY(!QFileInfo::exists(shelf.receivingURL(file.id)));
    }

    void aResumedFileContinuesAtItsPoint()
    {
        QTemporaryDir base;
        const FileShelf shelf(base.path(), QUuid::createUuid(), QUuid::createUuid());
        const QByteArray bytes = writerBytes(4 * writerChunk + 1);
        const StudyFile file = writerFileOf(bytes);
        // QFile does not create folders, so the file's folder must exist before the partial file
        // is opened.
        QDir().mkpath(shelf.folder(file.id));
        QFile partial(shelf.receivingURL(file.id));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(bytes.left(2 * writerChunk));
        partial.close();

        FileChunkWriter writer(shelf, file, 2 * writerChunk, {});
        // The bytes already on disk count as durable from the start, before anything is appended.
        QCOMPARE(writer.durable(), 2 * writerChunk);
        appendChunksFrom(writer, bytes, 2 * writerChunk);
        writer.drain();
        QCOMPARE(writer.durable(), file.size);
        QCOMPARE(writerFileBytes(shelf.originalURL(file)), bytes);
    }

    void aFileThatDoesNotVerifyIsRefusedAndRemoved()
    {
        QTemporaryDir base;
        const FileShelf shelf(base.path(), QUuid::createUuid(), QUuid::createUuid());
        const QByteArray bytes = writerBytes(3 * writerChunk);
        const StudyFile file = writerFileOf(bytes);
        QByteArray altered = bytes;
        // One flipped bit in the second chunk. The length stays right, so only the digest can
        // reveal it.
        altered[writerChunk + 5] = char(altered.at(writerChunk + 5) ^ 0x40);

        FileChunkWriter writer(shelf, file, 0, {});
        appendChunksFrom(writer, altered, 0);
        try {
            writer.drain();
            QFAIL("a file that does not match its digest was filed");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("文件校验失败，请重新传输。"));
        }
        QVERIFY(writer.failure());
        // Even with every chunk received, durable() must not reach the full size, which would
        // report the file as complete.
        QVERIFY(writer.durable() < file.size);
        QVERIFY(!QFileInfo::exists(shelf.originalURL(file)));
        // The partial file goes too, so a new transfer does not resume on top of wrong bytes.
        QVERIFY(!QFileInfo::exists(shelf.receivingURL(file.id)));
    }

    // The digest covers the bytes an earlier upload left as well as the new ones.
    void aFlippedByteAnEarlierUploadLeftIsRefused()
    {
        QTemporaryDir base;
        const FileShelf shelf(base.path(), QUuid::createUuid(), QUuid::createUuid());
        const QByteArray bytes = writerBytes(3 * writerChunk + 77);
        const StudyFile file = writerFileOf(bytes);
        QByteArray earlier = bytes.left(2 * writerChunk);
        // The flipped bit is in the last byte of the first chunk, before the resume point. The
        // writer is never handed that byte, so it has to take it from the disk for the digest.
        earlier[writerChunk - 1] = char(earlier.at(writerChunk - 1) ^ 0x01);
        QDir().mkpath(shelf.folder(file.id));
        QFile partial(shelf.receivingURL(file.id));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(earlier);
        partial.close();

        FileChunkWriter writer(shelf, file, 2 * writerChunk, {});
        appendChunksFrom(writer, bytes, 2 * writerChunk);
        try {
            writer.drain();
            QFAIL("a file whose earlier bytes do not match its digest was filed");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("文件校验失败，请重新传输。"));
        }
        QVERIFY(!QFileInfo::exists(shelf.originalURL(file)));
        QVERIFY(!QFileInfo::exists(shelf.receivingURL(file.id)));
    }

    // A write that fails leaves only the durable chunks, and nothing later is written.
    void aFailedWriteStopsTheWriterAtItsDurableBytes()
    {
        QTemporaryDir base;
        const FileShelf shelf(base.path(), QUuid::createUuid(), QUuid::createUuid());
        const QByteArray bytes = writerBytes(3 * writerChunk);
        const StudyFile file = writerFileOf(bytes);
        FileChunkWriter writer(shelf, file, 0, {});
        writer.append(bytes.left(writerChunk));
        // Draining here puts the first chunk on disk before the path is blocked, which fixes the
        // expected durable point at one chunk.
        writer.drain();
        QCOMPARE(writer.durable(), writerChunk);

        // The receiving file's place is taken by a folder: it cannot be opened for writing.
        const QString receiving = shelf.receivingURL(file.id);
        // The partial file is moved aside first, since a folder cannot be made while a file holds
        // the name.
        QVERIFY(QFile::rename(receiving, receiving + QStringLiteral(".kept")));
        QVERIFY(QDir().mkpath(receiving));
        writer.append(bytes.mid(writerChunk, writerChunk));
        // append itself does not report the error; it surfaces in drain, as a FileError and not as
        // the PairingFailure of a wrong digest.
        QVERIFY_THROWS_EXCEPTION(FileError, writer.drain());
        QCOMPARE(writer.durable(), writerChunk);
        // end() falls back to the durable point, so the chunk that failed is no longer counted.
        QCOMPARE(writer.end(), writerChunk);
        // After a failure further chunks are dropped, not queued, and the next drain throws again.
        writer.append(bytes.mid(2 * writerChunk));
        QCOMPARE(writer.queuedBytes(), 0);
        QVERIFY_THROWS_EXCEPTION(FileError, writer.drain());
        QVERIFY(!QFileInfo::exists(shelf.originalURL(file)));
    }
};

KIVORA_REGISTER_TEST(FileChunkWriterTest)
#include "FileChunkWriterTest.moc"
