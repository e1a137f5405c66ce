/*
 * Maps the transfer's sealing, opening and receipt proofs onto the Crypto functions. The context
 * text is authenticated with the box but is not part of it, so both ends must build it
 * identically, byte for byte, or opening fails.
 */
#include "KivoraCore/Files/FileTransferWire.h"

#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/StudyFile.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QStringList>
#include <QUuid>

namespace kivora::FileTransferWire {

namespace {

QString wireUuidText(const QUuid &id)
{
    return uuidText(id);
}

} // namespace

QByteArray seal(const QByteArray &plaintext, const QString &context, const QByteArray &key)
{
    return Crypto::sealAesGcm(plaintext, key, context.toUtf8());
}

QByteArray open(const QByteArray &box, const QString &context, const QByteArray &key)
{
    return Crypto::openAesGcm(box, key, context.toUtf8());
}

void sealInPlace(QByteArray &box, qsizetype start, const QString &context, const QByteArray &key)
{
    Crypto::sealAesGcmInPlace(box, start, key, context.toUtf8());
}

void openInPlace(QByteArray &box, const QString &context, const QByteArray &key)
{
    Crypto::openAesGcmInPlace(box, key, context.toUtf8());
}

QString proof(const QString &receipt, const QByteArray &key)
{
    return QString::fromLatin1(Crypto::hmacSha256(key, receipt.toUtf8()).toBase64());
}

bool verifyProof(const QString &proof, const QString &receipt, const QByteArray &key)
{
    const auto decoded = QByteArray::fromBase64Encoding(proof.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Unpadded Base64 decodes without an error, so the length test is what refuses it: the 32-byte
    // code must arrive as 44 characters, not 43.
    if (proof.isEmpty() || proof.size() % 4 != 0 || decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    // toLatin1 turns characters outside Latin-1 into "?", which Base64 refuses already.
    return Crypto::constantTimeEquals(decoded.decoded, Crypto::hmacSha256(key, receipt.toUtf8()));
}

QString chunkContext(const FileRecipient &recipient, const StudyFile &file, qint64 offset)
{
    // Field order and separators are part of the agreement between both ends, and an absent device
    // still keeps its empty place. The offset ties a chunk to its position: one sealed for
    // 1,048,576 does not open at 0. The Base64 digest may contain slashes itself, so the text is
    // fit for comparing whole, not for splitting back.
    return QStringList{wireUuidText(recipient.family),
                       wireUuidText(recipient.child),
                       recipient.device ? wireUuidText(*recipient.device) : QString(),
                       QString::number(recipient.generation),
                       wireUuidText(file.id),
                       QString::fromLatin1(file.digest.toBase64()),
                       QString::number(file.size),
                       QString::number(offset)}
        .join(QLatin1Char('/'));
}

} // namespace kivora::FileTransferWire
