#include "KivoraCore/Files/FileTransferWire.h"

#include "KivoraPlatform/Crypto/Crypto.h"

namespace kivora::FileTransferWire {

QByteArray seal(const QByteArray &plaintext, const QString &context, const QByteArray &key)
{
    return Crypto::sealAesGcm(plaintext, key, context.toUtf8());
}

QByteArray open(const QByteArray &box, const QString &context, const QByteArray &key)
{
    return Crypto::openAesGcm(box, key, context.toUtf8());
}

} // namespace kivora::FileTransferWire
