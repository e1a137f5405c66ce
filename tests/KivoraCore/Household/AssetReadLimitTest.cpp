// The files of record assets come from other devices: a payload file or a backup file larger
// than its limit is refused with the reader's own failure before any of it is read, and a
// backup to restore only under the signature of the computer the parents name for it.
#include "KivoraCore/FamilyCloud/AssetFile.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/BackupAsset.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Household/HouseholdSamples.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace kivora;

namespace {

/// What `read` throws: the failure's sentence, or the class of a decoding error; empty when
/// it throws nothing.
QString assetReadFailure(const std::function<void()> &read)
{
    // Only these two kinds of failure are turned into text; another exception leaves this function
    // and is not mistaken for an expected one.
    try {
        read();
    } catch (const PairingFailure &failure) {
        return failure.message();
    } catch (const DecodingError &) {
        // The class name stands in for the message, so the rows do not depend on the decoder's
        // wording.
        return QStringLiteral("DecodingError");
    }
    // A null string equals the QString() that the rows use for success.
    return {};
}

} // namespace

class AssetReadLimitTest : public QObject {
    Q_OBJECT

private:
    // One directory serves all slots and rows, and is removed together with the test object.
    QTemporaryDir m_files;

    /// A file of `bytes`, or, when `size` is given, a sparse file of that many zero bytes
    /// (nothing of it is written to the disk).
    QString file(const QByteArray &bytes, std::optional<qint64> size = std::nullopt)
    {
        // A random name keeps the files of different rows apart, and cannot equal the name
        // "missing", which the tests use for a file that does not exist.
        const QString path = m_files.filePath(QUuid::createUuid().toString(QUuid::Id128));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        // The bytes go in first and resize then extends the file behind them, so an oversized file
        // still begins with the JSON it was given.
        out.write(bytes);
        if (size)
            out.resize(*size);
        // Leaving the function closes the file, which flushes it before the caller reads it.
        return path;
    }

private slots:
    void filesAreReadUpToTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("tooLarge");
        // An empty file gives bytes of length 0, which is different from giving no bytes.
        QTest::newRow("empty") << qint64(0) << true << false;
        QTest::newRow("at the limit") << qint64(10) << true << false;
        QTest::newRow("one byte over") << qint64(11) << false << true;
        // A size of -1 stands for a file that does not exist. Like the oversized one it yields no
        // bytes, but tooLarge stays false, so a caller can tell the two apart.
        QTest::newRow("missing") << qint64(-1) << false << false;
    }

    void filesAreReadUpToTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QFETCH(bool, tooLarge);
        const QString path = size < 0 ? m_files.filePath("missing") : file(QByteArray(size, 'x'));
        // The limit of 10 is inclusive: 10 bytes are read, 11 are refused.
        const AssetFile::Contents contents = AssetFile::read(path, 10);
        QCOMPARE(contents.bytes.has_value(), read);
        QCOMPARE(contents.tooLarge, tooLarge);
        if (read)
            QCOMPARE(contents.bytes->size(), size);
    }

    void payloadFileBeyondItsLimitIsNoPayload_data()
    {
        // The column holds a word and not a path; the test turns it into a file, since the large
        // one needs the limit and the JSON.
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("failure");
        QTest::newRow("small file") << "small" << QString();
        // An oversized and a missing payload file give the same sentence, so the message does not
        // tell which of the two happened.
        QTest::newRow("beyond the limit") << "large" << QStringLiteral("家庭记录不完整。");
        QTest::newRow("missing file") << "missing" << QStringLiteral("家庭记录不完整。");
    }

    void payloadFileBeyondItsLimitIsNoPayload()
    {
        QFETCH(QString, asset);
        QFETCH(QString, failure);
        const QByteArray json = Json::serialize(QJsonObject{{QStringLiteral("name"), QStringLiteral("小明")}});
        QString path = m_files.filePath("missing");
        if (asset == "small")
            path = file(json);
        else if (asset == "large")
            path = file(json, AssetFile::payloadLimit + 1);
        CloudRecord record(QStringLiteral("KVChild"), CloudRecordID(QStringLiteral("child"), CloudZoneID(QStringLiteral("KivoraParents"))));
        // The payload is given only as a file, so the reader has no other field to fall back on.
        record.setValue(QStringLiteral("largePayload"), CloudAsset{path});
        // Declared outside the lambda so that the value can still be examined after the failure
        // text is compared.
        QJsonValue read;
        QCOMPARE(assetReadFailure([&] { read = recordPayloadJson(record); }), failure);
        if (failure.isEmpty())
            QCOMPARE(read.toObject().value(QStringLiteral("name")).toString(), QStringLiteral("小明"));
    }

    void backupFileBeyondItsLimitIsRefused_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the saved backup") << "saved" << QString();
        // Unlike for payloads, the two failures differ here: an oversized backup counts as
        // undecodable, while a missing file is reported as not downloaded yet.
        QTest::newRow("beyond the limit") << "large" << QStringLiteral("DecodingError");
        QTest::newRow("missing file") << "missing" << QStringLiteral("训练备份尚未下载。");
    }

    void backupFileBeyondItsLimitIsRefused()
    {
        QFETCH(QString, asset);
        QFETCH(QString, failure);
        const ChildBackup backup = testing::sampleBackup();
        // Serialized once, so that the file and the digest are made from the same bytes.
        const QByteArray json = Json::serialize(backup.toJson());
        QString path = m_files.filePath("missing");
        if (asset == "saved")
            path = file(json);
        else if (asset == "large")
            path = file(json, AssetFile::backupLimit + 1);
        CloudRecord record(QStringLiteral("KVAssignedChild"), CloudRecordID(QStringLiteral("child"), CloudZoneID(QStringLiteral("KVControl-A"))));
        record.setValue(BackupAsset::field, CloudAsset{path});
        // The digest covers the JSON alone. In the large row the file also has a tail of zeros
        // that the digest does not include.
        record.setValue(BackupAsset::digestField, BackupAsset::digest(json));
        std::optional<ChildBackup> read;
        QCOMPARE(assetReadFailure([&] { read = BackupAsset::read(record); }), failure);
        if (failure.isEmpty())
            QCOMPARE(read->toJson(), backup.toJson());
    }
    // A backup to restore reads only under the signature of the computer named beside it,
    // made for that child and generation; the check comes before the file is decoded.
    void signedBackupReadsOnlyUnderItsSigner_data()
    {
        // Names the one thing that differs from a properly signed backup; empty means nothing
        // does.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        // Every row where the signature does not fit expects this one sentence, whichever part is
        // wrong.
        const QString refused = BackupAsset::mismatchSentence;
        QTest::newRow("as signed") << "" << QString();
        QTest::newRow("another child") << "child" << refused;
        QTest::newRow("another generation") << "generation" << refused;
        QTest::newRow("another computer's key") << "key" << refused;
        QTest::newRow("no key named") << "no key" << refused;
        QTest::newRow("no signature") << "no signature" << refused;
        QTest::newRow("file and digest rewritten") << "rewritten" << refused;
        // The signature is valid here, so the read gets past that check and fails only when the
        // content is decoded. The different failure shows which step refused it.
        QTest::newRow("signed file that is no backup") << "not a backup" << QStringLiteral("DecodingError");
    }

    void signedBackupReadsOnlyUnderItsSigner()
    {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        // An Ed25519 private key seed is 32 bytes long; the fixed fill makes the key the same on
        // each run.
        const QByteArray key(32, 'k');
        const QUuid child = QUuid::createUuid();
        const ChildBackup backup = testing::sampleBackup();
        QByteArray json = change == "not a backup" ? QByteArray("[]") : Json::serialize(backup.toJson());
        // Taken before the bytes may be changed below, so the signature always belongs to the
        // original content.
        const QString signedDigest = BackupAsset::digest(json);
        // The signed message joins the child, generation 3 and the digest, so changing one of them
        // at reading time makes the signature fail.
        const QByteArray signature = Crypto::ed25519Sign(key, BackupAsset::signedMessage(child, 3, signedDigest));
        // Inserts a note after each opening brace. The digest field below is computed from the
        // changed bytes and so agrees with the file; only the signature still covers the earlier
        // digest.
        if (change == "rewritten")
            json.replace("{", "{\"note\":\"9999\",");
        CloudRecord record(QStringLiteral("KVAssignedChild"), CloudRecordID(QStringLiteral("child"), CloudZoneID(QStringLiteral("KVControl-A"))));
        record.setValue(BackupAsset::field, CloudAsset{file(json)});
        record.setValue(BackupAsset::digestField, BackupAsset::digest(json));
        // Without a signature the field is left out altogether, not set to empty bytes.
        if (change != "no signature")
            record.setValue(BackupAsset::signatureField, signature);
        // The other computer's key is a well-formed public key from a different seed, so the
        // refusal comes from the signature and not from the key's form.
        std::optional<QByteArray> signer = Crypto::ed25519PublicKey(change == "key" ? QByteArray(32, 'o') : key);
        if (change == "no key")
            signer.reset();
        std::optional<ChildBackup> read;
        // The child and generation passed here are what the reader expects; the signature was made
        // for child and 3, so a fresh UUID or a 4 no longer fits.
        QCOMPARE(assetReadFailure([&] {
                     read = BackupAsset::readSigned(record, signer, change == "child" ? QUuid::createUuid() : child,
                                                    change == "generation" ? 4 : 3);
                 }),
                 failure);
        if (failure.isEmpty())
            QCOMPARE(read->toJson(), backup.toJson());
    }
};

KIVORA_REGISTER_TEST(AssetReadLimitTest)
#include "AssetReadLimitTest.moc"
