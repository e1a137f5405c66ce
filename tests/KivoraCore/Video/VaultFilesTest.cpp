/*
 * Stores files in a vault folder, reads them back and damages the results, to pin down how a
 * source becomes a row of sealed boxes, one for each chunk. Most tests take the same path: write a
 * source, seal it with VaultMedia::store, then open it with a VaultReader given the same media,
 * folder and key. Tests of damage patch or shorten the stored file between those two steps. A
 * separate Python script opens some of the files too, so the format isn't judged only by the code
 * that writes it.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VaultReader.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Video/VideoTestFiles.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace kivora;
using namespace kivora::test;

namespace {

constexpr qint64 vaultChunk = 262144;
// A full chunk takes 28 bytes more in the vault file than in the source, so box n starts at n *
// vaultBox: box 1 at 262172, while its plaintext starts at 262144.
constexpr qint64 vaultBox = vaultChunk + 28;

/// Reads the whole vault file with a buffer of `bufferLength`, checking that no call
/// returns more than the rest of its chunk.
QByteArray readWholeVault(VaultReader &reader, qint64 bufferLength)
{
    QByteArray all;
    QByteArray buffer(bufferLength, Qt::Uninitialized);
    for (;;) {
        // Taken before the read, which moves the position. From position 5 the rest is 262139
        // bytes, however large the buffer is.
        const qint64 restOfChunk = vaultChunk - reader.position() % vaultChunk;
        const qint64 n = reader.read(buffer.data(), buffer.size());
        if (n == 0)
            return all;
        // The text stands in for the data, so the caller's comparison with the source fails.
        if (n > restOfChunk)
            return QByteArray("read past its chunk");
        all.append(buffer.constData(), n);
    }
}

/// Replaces `length` bytes at `offset` of the file.
void patchVaultFile(const QString &path, qint64 offset, const QByteArray &bytes)
{
    // ReadWrite keeps the bytes around the patch; WriteOnly alone would empty the file first.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// The plaintext the independent decryptor writes, or its complaint.
QPair<bool, QByteArray> openWithPython(const QString &vault, const VaultMedia &media, const QByteArray &key,
                                       const QString &output)
{
    // The test's environment has to name the source tree, or the script isn't found.
    const QString script = qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + "/tests/KivoraCore/Video/open_vault_file.py";
    // Debian's interpreter, which python3-cryptography serves, whatever a PATH puts first.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, vault, media.fileName(), QString::fromLatin1(key.toHex()),
                                             QString::number(media.size), output});
    // False covers an interpreter that didn't start as well as one still running after a minute; a
    // crash shows only in the exit status.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit)
        return {false, "python did not finish"};
    // The script's error output becomes the second value, which callers print or search for the
    // chunk that failed.
    if (python.exitCode() != 0)
        return {false, python.readAllStandardError()};
    return {true, fileBytes(output)};
}

} // namespace

// Qt Test runs the private slots as tests, once for each row of the matching _data slot. Q_OBJECT
// stands in a .cpp here, so the .moc include after the class is needed.
class VaultFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made once with the test object, so all tests and rows share this key; a test that needs a
    // wrong one makes its own.
    QByteArray m_key = Crypto::randomBytes(32);

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString vaultFolder() const { return path(QStringLiteral("vault")); }

private slots:
    // Runs before each test and each data row. The emptied vault folder lets tests compare its
    // entire listing, while other files in m_dir stay.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(vaultFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(vaultFolder()));
    }

    void sealsAndReadsBack_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("boxes");
        QTest::newRow("one byte") << qint64(1) << qint64(1);
        QTest::newRow("exactly one chunk") << vaultChunk << qint64(1);
        QTest::newRow("one chunk and a byte") << vaultChunk + 1 << qint64(2);
        // 917504 bytes need four boxes, the last half full, so the vault file has 917504 + 4 * 28
        // = 917616 bytes.
        QTest::newRow("three and a half chunks") << 3 * vaultChunk + vaultChunk / 2 << qint64(4);
    }

    void sealsAndReadsBack()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, boxes);
        const QByteArray source = writeRandomFile(path("source"), size);
        const VaultMedia media = VaultMedia::store(path("source"), vaultFolder(), m_key);
        QCOMPARE(media.size, size);
        // The stored file must be the folder's only entry: nothing used while storing may stay
        // beside it.
        QCOMPARE(folderEntries(vaultFolder()), QStringList{media.fileName()});
        const QString vault = QDir(vaultFolder()).filePath(media.fileName());
        QCOMPARE(QFileInfo(vault).size(), size + 28 * boxes);
        QCOMPARE(VaultMedia::vaultFileLength(size), size + 28 * boxes);
        QCOMPARE(fileModeOf(vault), 0600u);
        VaultReader reader(media, vaultFolder(), m_key);
        QVERIFY(readWholeVault(reader, 4096) == source);
    }

    // Reads of whole chunks, parts of chunks and both, from any start, give the file's bytes.
    void readsOfAnySizeFromAnyStartGiveTheFilesBytes_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("bufferLength");
        QTest::newRow("a chunk at a time") << qint64(0) << vaultChunk;
        QTest::newRow("more than a chunk") << qint64(0) << 3 * vaultChunk;
        // The first read gives 262143 bytes and the second just the one left in that chunk, so the
        // reads drift against the chunk borders.
        QTest::newRow("one byte short of a chunk") << qint64(0) << vaultChunk - 1;
        QTest::newRow("one byte over a chunk") << qint64(0) << vaultChunk + 1;
        // The first read gives 262139 bytes; those after it start on a chunk border and can fill
        // the whole buffer.
        QTest::newRow("from inside a chunk, whole chunks after") << qint64(5) << vaultChunk;
        QTest::newRow("from a later chunk's start") << vaultChunk << 2 * vaultChunk;
    }

    void readsOfAnySizeFromAnyStartGiveTheFilesBytes()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, bufferLength);
        // Three whole chunks and a short last one.
        const QByteArray source = writeRandomFile(path("source"), 3 * vaultChunk + 1000);
        const VaultMedia media = VaultMedia::store(path("source"), vaultFolder(), m_key);
        VaultReader reader(media, vaultFolder(), m_key);
        // A part read first leaves a chunk kept; the reads after it must not reuse it wrongly.
        char first[10];
        QCOMPARE(reader.read(first, sizeof first), qint64(sizeof first));
        QVERIFY(reader.seek(quint64(start)));
        QVERIFY(readWholeVault(reader, bufferLength) == source.mid(start));
    }

    void independentDecryptorOpensARealVideo()
    {
        QVERIFY(makeTestVideo(path("clip.mp4")));
        const QByteArray source = fileBytes(path("clip.mp4"));
        // More than two chunks make at least three boxes, so the script has to get past the first
        // one and follow the layout.
        QVERIFY(source.size() > 2 * vaultChunk);
        const VaultMedia media = VaultMedia::store(path("clip.mp4"), vaultFolder(), m_key);
        const QString vault = QDir(vaultFolder()).filePath(media.fileName());

        const auto opened = openWithPython(vault, media, m_key, path("python-out"));
        QVERIFY2(opened.first, opened.second.constData());
        QVERIFY(opened.second == source);

        // Shows that the script really authenticates; without this, its success above would prove
        // little.
        const auto wrongKey = openWithPython(vault, media, Crypto::randomBytes(32), path("python-wrong"));
        QVERIFY(!wrongKey.first);
        QVERIFY(wrongKey.second.contains("chunk 0 fails authentication"));
    }

    void aFlippedByteFailsOnlyItsChunk_data()
    {
        QTest::addColumn<qint64>("chunk");
        QTest::addColumn<qint64>("within");
        QTest::newRow("first chunk's nonce") << qint64(0) << qint64(3);
        QTest::newRow("second chunk's ciphertext") << qint64(1) << qint64(5000);
        // The last chunk has 100 bytes and its box 128, so offset 127 is the very last byte of the
        // file.
        QTest::newRow("last chunk's tag") << qint64(2) << qint64(100 + 27);
    }

    void aFlippedByteFailsOnlyItsChunk()
    {
        QFETCH(qint64, chunk);
        QFETCH(qint64, within);
        const QByteArray source = writeRandomFile(path("source"), 2 * vaultChunk + 100);
        const VaultMedia media = VaultMedia::store(path("source"), vaultFolder(), m_key);
        const QString vault = QDir(vaultFolder()).filePath(media.fileName());
        // Offsets count in boxes here, not chunks: the second row patches byte 262172 + 5000 =
        // 267172.
        QByteArray byte = fileBytes(vault).mid(chunk * vaultBox + within, 1);
        // XOR with a set bit changes the byte whatever its random value was; writing a fixed value
        // could leave it as it was.
        byte[0] = char(byte[0] ^ 0x40);
        patchVaultFile(vault, chunk * vaultBox + within, byte);

        VaultReader reader(media, vaultFolder(), m_key);
        QByteArray buffer(vaultChunk, Qt::Uninitialized);
        // One reader goes through all three chunks, so a failure must not spoil the chunks read
        // after it.
        for (qint64 i = 0; i < 3; ++i) {
            QVERIFY(reader.seek(quint64(i * vaultChunk)));
            if (i == chunk) {
                QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, reader.read(buffer.data(), buffer.size()));
                // A failed read doesn't move the position, so the next turn has to seek past the
                // bad chunk.
                QCOMPARE(reader.position(), i * vaultChunk);
                // The whole chunk was opened straight into the buffer: none of it stays there.
                QVERIFY(!buffer.contains(source.mid(i * vaultChunk + 10, 32)));
            } else {
                // The last chunk gives only 100 bytes and the rest of the buffer is left from
                // earlier reads, hence the comparison of n bytes.
                const qint64 n = reader.read(buffer.data(), buffer.size());
                QVERIFY(buffer.left(n) == source.mid(i * vaultChunk, n));
            }
        }
        QVERIFY(!openWithPython(vault, media, m_key, path("python-out")).first);
    }

    void boxesOnlyOpenInTheirOwnPlace_data()
    {
        QTest::addColumn<bool>("fromAnotherFile");
        QTest::newRow("two chunks swapped") << false;
        QTest::newRow("a chunk from another vault file") << true;
    }

    void boxesOnlyOpenInTheirOwnPlace()
    {
        QFETCH(bool, fromAnotherFile);
        writeRandomFile(path("source"), 2 * vaultChunk);
        const VaultMedia media = VaultMedia::store(path("source"), vaultFolder(), m_key);
        // Same source, same key, same chunk number: only the file a box belongs to differs, and
        // that alone must make it fail.
        const VaultMedia other = VaultMedia::store(path("source"), vaultFolder(), m_key);
        const QString vault = QDir(vaultFolder()).filePath(media.fileName());
        const QByteArray mine = fileBytes(vault);
        const QByteArray theirs = fileBytes(QDir(vaultFolder()).filePath(other.fileName()));
        // Only place 0 is overwritten, with box 1 or with the other file's box 0, since the read
        // below touches no other place.
        patchVaultFile(vault, 0, fromAnotherFile ? theirs.left(vaultBox) : mine.mid(vaultBox, vaultBox));

        VaultReader reader(media, vaultFolder(), m_key);
        char buffer[16];
        // Even 16 bytes may be handed out only after the whole box has been authenticated.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, reader.read(buffer, sizeof buffer));
    }

    void aShortLastChunkFailsOnlyWhenRead()
    {
        const QByteArray source = writeRandomFile(path("source"), vaultChunk + 500);
        const VaultMedia media = VaultMedia::store(path("source"), vaultFolder(), m_key);
        const QString vault = QDir(vaultFolder()).filePath(media.fileName());
        // The last box shrinks from 528 to 527 bytes. Opening the reader and reading the first
        // chunk must still work.
        QVERIFY(QFile::resize(vault, QFileInfo(vault).size() - 1));

        VaultReader reader(media, vaultFolder(), m_key);
        QByteArray buffer(vaultChunk, Qt::Uninitialized);
        QCOMPARE(reader.read(buffer.data(), buffer.size()), vaultChunk);
        QVERIFY(buffer == source.left(vaultChunk));
        QCOMPARE(pairingFailureOf([&] { reader.read(buffer.data(), buffer.size()); }), QStringLiteral("视频文件不完整。"));
        // The position stays at the start of the chunk that couldn't be read.
        QCOMPARE(reader.position(), vaultChunk);
    }

    void seeksAndEmptyReads()
    {
        writeRandomFile(path("source"), 1000);
        const VaultMedia media = VaultMedia::store(path("source"), vaultFolder(), m_key);
        VaultReader reader(media, vaultFolder(), m_key);
        char buffer[8];
        // A null buffer and a zero length both count as empty reads: they give 0 and don't move
        // the position.
        QCOMPARE(reader.read(nullptr, 8), qint64(0));
        QCOMPARE(reader.read(buffer, 0), qint64(0));
        QCOMPARE(reader.position(), qint64(0));
        QVERIFY(reader.seek(998));
        // Only 2 of the 1000 bytes are left after 998, so the read is short rather than an error.
        QCOMPARE(reader.read(buffer, sizeof buffer), qint64(2));
        // The end itself is a valid place to seek to and reads as 0 bytes; one byte further is
        // refused and leaves the position alone.
        QVERIFY(reader.seek(1000));
        QCOMPARE(reader.read(buffer, sizeof buffer), qint64(0));
        QVERIFY(!reader.seek(1001));
        QCOMPARE(reader.position(), qint64(1000));
    }

    void refusedSourcesLeaveNoFile_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty source") << false << qint64(0);
        QTest::newRow("cancelled while storing") << true << 4 * vaultChunk;
    }

    void refusedSourcesLeaveNoFile()
    {
        QFETCH(bool, cancelled);
        QFETCH(qint64, size);
        writeRandomFile(path("source"), size);
        CancellationToken cancel;
        if (cancelled) {
            // The token is already cancelled when store receives it, so the outcome doesn't depend
            // on timing.
            cancel.cancel();
            QVERIFY_THROWS_EXCEPTION(OperationCancelled, VaultMedia::store(path("source"), vaultFolder(), m_key, cancel));
        } else {
            QCOMPARE(pairingFailureOf([&] { VaultMedia::store(path("source"), vaultFolder(), m_key); }),
                     QStringLiteral("视频文件为空或过大。"));
        }
        // Holds for both rows: neither an empty nor a partly written vault file may stay behind.
        QCOMPARE(folderEntries(vaultFolder()), QStringList());
    }

    void aMissingFolderCannotBeSaved()
    {
        // The source is a valid one, so the failure can only come from the folder, which store
        // doesn't create.
        writeRandomFile(path("source"), 10);
        QCOMPARE(pairingFailureOf([&] { VaultMedia::store(path("source"), path("nowhere"), m_key); }),
                 QStringLiteral("无法保存视频文件。"));
    }

    void mediaJsonRoundTrip()
    {
        // 5000000000 doesn't fit in 32 bits, so a size narrowed on its way through JSON would not
        // compare equal.
        const VaultMedia media{QUuid::createUuid(), 5000000000};
        const QJsonObject json = media.toJson().toObject();
        QCOMPARE(json.value("id").toString(), media.fileName());
        QCOMPARE(VaultMedia::fromJson(json), media);
    }

    void mediaJsonSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        // The division gives the number of full boxes whose total length fits in a qint64,
        // dropping the remainder; the product is the plaintext they hold.
        constexpr qint64 largest = std::numeric_limits<qint64>::max() / (VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead)
            * VaultMedia::vaultChunkLength;
        // An empty size is accepted from JSON although store refuses an empty source.
        QTest::newRow("empty") << qint64(0) << true;
        QTest::newRow("largest the vault holds") << largest << true;
        QTest::newRow("negative") << qint64(-1) << false;
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << false;
        // One byte more would need another box. At this magnitude a double can't tell the two
        // sizes apart, so the row also needs JSON to carry the integer exactly.
        QTest::newRow("length beyond 64 bits") << largest + 1 << false;
    }

    void mediaJsonSize()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        // toJson writes even a size out of range; the check is made on reading.
        const QJsonValue json = VaultMedia{QUuid::createUuid(), size}.toJson();
        if (!read) {
            QVERIFY_THROWS_EXCEPTION(DecodingError, VaultMedia::fromJson(json));
            return;
        }
        const VaultMedia media = VaultMedia::fromJson(json);
        QCOMPARE(media.size, size);
        // A length that overflowed would wrap to a negative number and fall below the size.
        QVERIFY(VaultMedia::vaultFileLength(media.size) >= media.size);
    }
};

KIVORA_REGISTER_TEST(VaultFilesTest)
#include "VaultFilesTest.moc"
