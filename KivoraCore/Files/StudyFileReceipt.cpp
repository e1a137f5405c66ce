// The phone's side of a receipt: how many bytes the computer proved to hold of a file.
#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Files/StudyFile.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <QRegularExpression>

namespace kivora {

// Gives back the count claimed in the header once its form, its range and its proof have passed in
// that order; a failure at any step throws the same message.
qint64 StudyFile::verifyReceipt(int statusCode, const QString &receivedHeader, const QString &proofHeader,
                                const QString &request, const FileRecipient &recipient) const
{
    const PairingFailure noReceipt(QStringLiteral("尚未收到已配对电脑的传输回执。"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    // Leading spaces, which toLongLong would accept, are refused by the pattern.
    if (statusCode != 200 || !decimal.match(receivedHeader).hasMatch())
        throw noReceipt;
    // The pattern sets no limit on length, so `ok` catches digits beyond 64 bits.
    bool ok = false;
    const qint64 received = receivedHeader.toLongLong(&ok, 10);
    // A partial count must end on a chunk boundary: for two chunks and 5 bytes, only 0, one chunk,
    // two chunks or the full size pass.
    if (!ok || received < 0 || received > size || (received % FileTransferWire::chunkSize != 0 && received != size))
        throw noReceipt;
    const QString receipt = request + FileTransferWire::chunkContext(recipient, *this, received);
    if (proofHeader.isEmpty() || !FileTransferWire::verifyProof(proofHeader, receipt, recipient.secret))
        throw noReceipt;
    return received;
}

} // namespace kivora
