// The study-file records and the transfer wire's pure operations: safe names, measuring,
// the index's JSON forms and listing order, chunk contexts and receipt proofs.
#include "KivoraCore/Files/FileIndex.h"
#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Files/StudyFile.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/CryptoError.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

// The digest belongs to the three bytes "abc" and fits only the default size. Other sizes serve
// tests that calculate with the number and never read a file. Each call makes a new id, so two
// samples differ.
StudyFile recordsSampleFile(qint64 size = 3)
{
    return {QUuid::createUuid(), QStringLiteral("notes.pdf"), QStringLiteral("com.adobe.pdf"), size,
            Crypto::sha256("abc"), Date(789.125), {QStringLiteral("math")}};
}

// Fixed ids let a test spell out the whole chunk context. The lower-case letters show that the
// context converts them to upper case, and the negative number shows that its sign is kept.
FileRecipient recordsSampleRecipient()
{
    return {QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")),
            QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee")),
            QStringLiteral("小明"),
            QUuid::fromString(QStringLiteral("99999999-8888-7777-6666-555555555555")),
            -3,
            QByteArray(32, 'k'),
            QStringLiteral("_owner")};
}

} // namespace

// The tests call the record and wire functions directly, without a service or a network, and share
// no state beyond the two sample builders. Only the tests for long names and for measuring write
// files, each in a temporary folder of its own.
class StudyFileRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // The rows show the rules together: the last part of a path counts, a colon becomes a dash,
    // control and format characters vanish, and a name that is hidden or has nothing left becomes
    // 文件.
    void safeNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("safe");
        QTest::newRow("colon") << "a:b.txt" << "a-b.txt";
        QTest::newRow("hidden") << ".hidden" << "文件";
        QTest::newRow("empty") << "" << "文件";
        QTest::newRow("slash") << "/" << "文件";
        // The trailing slash does not make the last part empty: the folder's own name is used.
        QTest::newRow("folder") << "dir/" << "dir";
        QTest::newRow("parent") << "../x.pdf" << "x.pdf";
        QTest::newRow("path") << "notes/week1.pdf" << "week1.pdf";
        QTest::newRow("controls only") << QStringLiteral("\x01\x02") << "文件";
        QTest::newRow("tab inside") << "a\tb.txt" << "ab.txt";
        QTest::newRow("format character") << QStringLiteral("a\u200Eb") << "ab";
    }
    void safeNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, safe);
        QCOMPARE(StudyFile::safeName(given), safe);
    }

    // Every name here is over the bound in UTF-8 bytes, whatever its length in characters: 100
    // Chinese characters take 300 bytes and .pdf 4 more, 304 in all, in only 104 UTF-16 units.
    void longNamesAreStoredShortened_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("extension");
        // How many UTF-16 units one character of the name takes: a cut falls between them.
        QTest::addColumn<int>("unit");
        QTest::newRow("100 Chinese characters") << QString(100, u'课') + ".pdf" << ".pdf" << 1;
        QTest::newRow("300 ASCII bytes") << QString(296, u'a') + ".txt" << ".txt" << 1;
        // 252 + 4 = 256 bytes, one more than the 255 that the next test expects to be kept.
        QTest::newRow("one byte beyond") << QString(252, u'a') + ".txt" << ".txt" << 1;
        // The thumb and its skin tone take two UTF-16 units each, so one visible character has 4
        // units and 8 bytes; 40 of them and .png make 324 bytes.
        QTest::newRow("emoji with skin tones") << QStringLiteral("👍🏽").repeated(40) + ".png" << ".png" << 4;
        QTest::newRow("no extension") << QString(300, u'y') << "" << 1;
        // The 300 letters after the dot count as part of the name and may be cut, so no extension
        // is expected to survive.
        QTest::newRow("an extension too long to be one") << "a." + QString(300, u'x') << "" << 1;
    }
    void longNamesAreStoredShortened()
    {
        QFETCH(QString, given);
        QFETCH(QString, extension);
        QFETCH(int, unit);
        const QString stored = StudyFile::safeName(given);
        QVERIFY(given.toUtf8().size() > StudyFile::storedNameBytes);
        QVERIFY2(stored.toUtf8().size() <= StudyFile::storedNameBytes, qPrintable(stored));
        // Shortening must use the room it has: the result may fall short of the bound by less than
        // 16 bytes, which leaves space for dropping a whole character at the cut.
        QVERIFY(stored.toUtf8().size() > StudyFile::storedNameBytes - 16);
        // Without an extension the stored name must not end in the given name's last letter, since
        // its end is replaced. With one, the extension must still close the name.
        QVERIFY(extension.isEmpty() ? !stored.endsWith(given.right(1)) : stored.endsWith(extension));
        // The last ~ parts the kept beginning from the ending that tells shortened names apart.
        // What stands before it must be an unchanged beginning of the given name.
        const qsizetype mark = stored.lastIndexOf(u'~');
        QVERIFY(mark > 0);
        QVERIFY(given.startsWith(stored.left(mark)));
        // For the emoji row the cut must fall on a multiple of 4 units, so that no thumb loses its
        // skin tone and no surrogate pair is split.
        QCOMPARE(mark % unit, 0);
        // Stored names are stable, and a name that differs only at its end is stored apart.
        QCOMPARE(StudyFile::safeName(stored), stored);
        QString other = given;
        // The z goes right before the extension, or at the very end without one, far behind the
        // cut. The kept beginnings are therefore equal, and only the part after the ~ can make the
        // stored names differ.
        other.insert(other.size() - extension.size(), u'z');
        QVERIFY(StudyFile::safeName(other) != stored);
        // The file keeps the whole name to show.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        // Shortening applies to the name used for storing; the record's own name stays whole.
        QCOMPARE(StudyFile::fromContents(path, given, QStringLiteral("public.data"), {}).name, given);
    }

    void aNameOfExactlyTheBoundIsKept()
    {
        // 251 + 4 = 255 bytes. The second name reaches the same 255 with 85 characters of three
        // bytes each, so the bound counts bytes, not characters.
        const QString name = QString(251, u'a') + ".txt";
        QCOMPARE(StudyFile::safeName(name), name);
        QCOMPARE(StudyFile::safeName(QString(85, u'课')), QString(85, u'课'));
    }

    // The bound is inclusive and decimal: 49,999,999 bytes stay below it and 50,000,000 reach it,
    // well before 50 MiB, which would be 52,428,800.
    void theThresholdIsFiftyMillionBytes()
    {
        StudyFile file = recordsSampleFile(49'999'999);
        QVERIFY(!file.needsLANTransfer());
        file.size = 50'000'000;
        QVERIFY(file.needsLANTransfer());
    }

    void measuringAndVerifying()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const StudyFile::Measurement nothing = StudyFile::measure(path);
        QCOMPARE(nothing.count, 0);
        // An empty file is measured like any other: count 0 and the digest of no bytes, not an
        // error.
        QCOMPARE(nothing.digest, Crypto::sha256(QByteArray()));

        // Two full pieces and a rest of 5 bytes, so the reading loop must join several pieces and
        // must not lose or pad the short last one.
        const QByteArray bytes(StudyFile::measuringPiece * 2 + 5, 'x');
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write(bytes);
        empty.close();
        // The name is cleaned on the way into the record, and the tags are trimmed, rid of empty
        // ones and sorted: " b ", "a" and "" become a and b.
        const StudyFile made = StudyFile::fromContents(path, QStringLiteral("a:b"), QStringLiteral("public.data"),
                                                       {QStringLiteral(" b "), QStringLiteral("a"), QStringLiteral("")});
        QCOMPARE(made.size, bytes.size());
        QCOMPARE(made.digest, Crypto::sha256(bytes));
        QCOMPARE(made.name, QStringLiteral("a-b"));
        QCOMPARE(made.tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // A match is shown by returning; a mismatch throws, which would fail the test here.
        made.verify(path);
        StudyFile wrong = made;
        // Only the size is wrong while the digest still fits the file, so the size has to be
        // compared as well.
        wrong.size += 1;
        try {
            wrong.verify(path);
            QFAIL("a wrong size passed");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("文件校验失败，请重新传输。"));
        }
    }

    void studyFileJsonRoundTrip()
    {
        StudyFile file = recordsSampleFile();
        // The sum has a long binary fraction, so the date's digits must survive the way through
        // JSON text.
        file.added = Date(0.1 + 0.2 + 123456789.000001);
        const QByteArray json = Json::serialize(file.toJson());
        const StudyFile read = StudyFile::fromJson(Json::parse(json));
        QCOMPARE(read, file);
        QCOMPARE(read.added.secondsSinceReferenceDate(), file.added.secondsSinceReferenceDate());
        QJsonObject object = file.toJson().toObject();
        QCOMPARE(object.value(QStringLiteral("id")).toString(), file.id.toString(QUuid::WithoutBraces).toUpper());
        // A SHA-256 digest has 32 bytes, and Base64 writes each started group of 3 as 4
        // characters: 11 groups, 44 characters.
        QCOMPARE(object.value(QStringLiteral("digest")).toString().size(), 44);
        // A record without tags is refused, not read as a file with an empty list.
        object.remove(QStringLiteral("tags"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, StudyFile::fromJson(object));
    }

    // Writing leaves the key out, while reading takes a null for the same thing, so both forms
    // give an equal recipient.
    void recipientLeavesOutAnAbsentDevice()
    {
        FileRecipient recipient = recordsSampleRecipient();
        recipient.device.reset();
        const QJsonObject written = recipient.toJson().toObject();
        QVERIFY(!written.contains(QStringLiteral("device")));
        QJsonObject withNull = written;
        withNull.insert(QStringLiteral("device"), QJsonValue::Null);
        QCOMPARE(FileRecipient::fromJson(withNull), recipient);
        QCOMPARE(FileRecipient::fromJson(recordsSampleRecipient().toJson()), recordsSampleRecipient());
    }

    void indexJsonForms()
    {
        // Only items is required. Missing removed and cursor read as an empty set and no cursor,
        // but an object without items is an error.
        const FileIndex bare = FileIndex::fromJson(Json::parse("{\"items\":[]}"));
        QVERIFY(bare.items.isEmpty() && bare.removed.isEmpty() && !bare.cursor);
        QVERIFY_THROWS_EXCEPTION(DecodingError, FileIndex::fromJson(Json::parse("{}")));

        const StudyFile first = recordsSampleFile();
        StudyFile second = first;
        second.name = QStringLiteral("later.pdf");
        // Items form one flat array in which each id is followed by its file.
        QJsonArray items{first.id.toString(QUuid::WithoutBraces), first.toJson()};
        QJsonArray odd = items;
        // A third element is an id with no file after it, so the pairs do not come out even and
        // the whole index is refused.
        odd.append(first.id.toString(QUuid::WithoutBraces));
        QVERIFY_THROWS_EXCEPTION(DecodingError, FileIndex::fromJson(QJsonObject{{QStringLiteral("items"), odd}}));
        // The same id a second time is no error: the later pair replaces the earlier one, so one
        // item named later.pdf remains.
        items.append(first.id.toString(QUuid::WithoutBraces).toLower());
        items.append(second.toJson());
        const FileIndex twice = FileIndex::fromJson(QJsonObject{{QStringLiteral("items"), items}});
        QCOMPARE(twice.items.size(), 1);
        QCOMPARE(twice.items.value(first.id).name, QStringLiteral("later.pdf"));

        FileIndex full;
        full.items.insert(first.id, first);
        full.removed.insert(QUuid::createUuid());
        full.cursor = QByteArray("token");
        // Goes through the serialized bytes, not just the JSON value, with every optional part
        // filled.
        const FileIndex read = FileIndex::fromJson(Json::parse(Json::serialize(full.toJson())));
        QCOMPARE(read.items, full.items);
        QCOMPARE(read.removed, full.removed);
        QCOMPARE(read.cursor, full.cursor);
    }

    void filesAreListedNewestFirst()
    {
        FileIndex index;
        StudyFile old = recordsSampleFile();
        old.added = Date(10);
        StudyFile a = recordsSampleFile();
        StudyFile b = recordsSampleFile();
        a.added = b.added = Date(20);
        // The two files with time 20 differ in the first byte of their ids, 0f against a0. The
        // higher id comes first, so b precedes a; taken as signed bytes, a0 would be the lower
        // one.
        a.id = QUuid::fromString(QStringLiteral("0fffffff-0000-0000-0000-000000000000"));
        b.id = QUuid::fromString(QStringLiteral("a0000000-0000-0000-0000-000000000000"));
        // Inserted in exactly the reverse of the expected order, so keeping the insertion order
        // would not pass.
        for (const StudyFile &file : {old, a, b})
            index.items.insert(file.id, file);
        const QList<StudyFile> listed = index.files();
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.at(0).id, b.id);
        QCOMPARE(listed.at(1).id, a.id);
        QCOMPARE(listed.at(2).id, old.id);
    }

    void sealedBoxesOpenOnlyUnderTheirContext()
    {
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray first = FileTransferWire::seal("message", QStringLiteral("ctx"), key);
        const QByteArray second = FileTransferWire::seal("message", QStringLiteral("ctx"), key);
        // Sealing the same message twice under one key and context must give different bytes, yet
        // each box carries all that open needs besides the key and the context.
        QVERIFY(first != second);
        QCOMPARE(first.size(), 7 + FileTransferWire::sealOverhead);
        QCOMPARE(FileTransferWire::open(second, QStringLiteral("ctx"), key), QByteArray("message"));
        // The contexts differ only in the case of one letter. The context is not sent inside the
        // box but must match exactly for it to open.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, FileTransferWire::open(first, QStringLiteral("ctX"), key));
        QByteArray flipped = first;
        // Changes a single bit of one byte; the box must then be refused as a whole instead of
        // giving altered contents.
        flipped[14] = char(flipped.at(14) ^ 1);
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, FileTransferWire::open(flipped, QStringLiteral("ctx"), key));
        // One byte shorter than the smallest possible box, the 28 bytes that sealing an empty
        // message gives below. It fails with the same error type as a changed box.
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, FileTransferWire::open(QByteArray(27, 0), QStringLiteral("ctx"), key));
        const QByteArray empty = FileTransferWire::seal({}, QStringLiteral("ctx"), key);
        QCOMPARE(empty.size(), 28);
        QCOMPARE(FileTransferWire::open(empty, QStringLiteral("ctx"), key), QByteArray());
    }

    void chunkContexts()
    {
        FileRecipient recipient = recordsSampleRecipient();
        StudyFile file = recordsSampleFile(50'000'000);
        file.id = QUuid::fromString(QStringLiteral("0000000a-000b-000c-000d-00000000000e"));
        const QString digest = QString::fromLatin1(file.digest.toBase64());
        // The context joins the recipient's three ids, its number, the file's id, digest and size,
        // and the chunk's offset with slashes. A box sealed under it therefore opens only for this
        // file, recipient and position.
        QCOMPARE(FileTransferWire::chunkContext(recipient, file, 0),
                 QStringLiteral("11111111-2222-3333-4444-555555555555/AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE/"
                                "99999999-8888-7777-6666-555555555555/-3/0000000A-000B-000C-000D-00000000000E/")
                     + digest + QStringLiteral("/50000000/0"));
        // An absent device leaves its field empty, hence the two slashes in a row. The later
        // fields keep their places, so this context cannot equal one that has a device.
        recipient.device.reset();
        QVERIFY(FileTransferWire::chunkContext(recipient, file, 1048576)
                    .startsWith(QStringLiteral("11111111-2222-3333-4444-555555555555/AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE//-3/")));
    }

    void proofs()
    {
        const QByteArray key = Crypto::randomBytes(32);
        // The request id and the context follow each other without a separator, as in the receipt
        // test below.
        const QString receipt = QStringLiteral("REQUEST") + QStringLiteral("a/b//0/x/y/5/0");
        const QString proof = FileTransferWire::proof(receipt, key);
        // An HMAC-SHA-256 has 32 bytes, so its Base64 text has 44 characters and ends in one
        // padding sign.
        QCOMPARE(proof.size(), 44);
        QVERIFY(proof.endsWith(QLatin1Char('=')));
        QCOMPARE(proof, QString::fromLatin1(Crypto::hmacSha256(key, receipt.toUtf8()).toBase64()));
        QVERIFY(FileTransferWire::verifyProof(proof, receipt, key));
        QVERIFY(!FileTransferWire::verifyProof(QString(), receipt, key));
        QVERIFY(!FileTransferWire::verifyProof(proof + QLatin1Char(' '), receipt, key));
        // Still 44 characters, with a space in front and the padding dropped. A lenient Base64
        // decoder would skip the space and arrive at the same bytes, so the proof has to be exact
        // as text.
        QVERIFY(!FileTransferWire::verifyProof(QLatin1Char(' ') + proof.left(43), receipt, key));
        QVERIFY(!FileTransferWire::verifyProof(proof, receipt + QLatin1Char('1'), key));
        QVERIFY(!FileTransferWire::verifyProof(proof, receipt, Crypto::randomBytes(32)));
    }

    // An accepted value of -1 means that the receipt must be refused; any other value is the
    // offset that verifyReceipt must return.
    void receiptsAreCheckedByTheSender_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("sameRequest");
        QTest::addColumn<qint64>("accepted");
        // 50,000,000 is no multiple of 1,048,576 and is still accepted, because it is the file's
        // full size.
        QTest::newRow("whole file") << 200 << "50000000" << true << qint64(50'000'000);
        QTest::newRow("a mebibyte") << 200 << "1048576" << true << qint64(1048576);
        QTest::newRow("nothing yet") << 200 << "0" << true << qint64(0);
        QTest::newRow("off a boundary") << 200 << "1048577" << true << qint64(-1);
        // 50 times 1,048,576: on a boundary, but beyond the 50,000,000 bytes of the file.
        QTest::newRow("beyond the end") << 200 << "52428800" << true << qint64(-1);
        QTest::newRow("negative") << 200 << "-1048576" << true << qint64(-1);
        QTest::newRow("not a number") << 200 << "1e6" << true << qint64(-1);
        QTest::newRow("empty") << 200 << "" << true << qint64(-1);
        QTest::newRow("conflict") << 409 << "0" << true << qint64(-1);
        // The proof is genuine but made for a different request id, so a receipt from one request
        // cannot answer another.
        QTest::newRow("another request") << 200 << "0" << false << qint64(-1);
    }
    void receiptsAreCheckedByTheSender()
    {
        QFETCH(int, status);
        QFETCH(QString, received);
        QFETCH(bool, sameRequest);
        QFETCH(qint64, accepted);
        const FileRecipient recipient = recordsSampleRecipient();
        const StudyFile file = recordsSampleFile(50'000'000);
        const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString proven = sameRequest ? request : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // The proof is made for the received number itself, so in the rows with a bad offset it is
        // valid and the refusal must come from the offset check. For "1e6" and the empty text
        // toLongLong gives 0, so the proof fits offset 0 and the text itself must be refused.
        const QString proof = FileTransferWire::proof(
            proven + FileTransferWire::chunkContext(recipient, file, received.toLongLong()), recipient.secret);
        try {
            // Guards both directions: a receipt wrongly accepted returns an offset that differs
            // from -1, and one wrongly refused reaches the handler, where accepted is not -1.
            QCOMPARE(file.verifyReceipt(status, received, proof, request, recipient), accepted);
        } catch (const PairingFailure &failure) {
            QCOMPARE(accepted, qint64(-1));
            // All refusals share one sentence, whether the status, the number or the proof was
            // wrong.
            QCOMPARE(failure.message(), QStringLiteral("尚未收到已配对电脑的传输回执。"));
        }
    }
};

KIVORA_REGISTER_TEST(StudyFileRecordsTest)
#include "StudyFileRecordsTest.moc"
