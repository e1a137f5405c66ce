#pragma once

#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/StudyFile.h"

#include <QJsonValue>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kivora {

class FileShelf;

/// The sealed request parcel of the study-file upload: the file being sent and the byte
/// offset where the request's body begins.
struct FileParcel {
    StudyFile file;
    qint64 offset = 0;

    /// One request of the phone's side, ready to send.
    struct Request {
        QString method;
        /// The "X-Request" value, which the receipt's proof covers.
        QString requestID;
        QNetworkRequest request;
    };

    /// The request `method` ("PUT" or "HEAD") to the computer at `base` (scheme, host and
    /// port): target "/<child>", a fresh "X-Request", this parcel (tags left out) sealed under
    /// the recipient's key as "X-Parcel", a 30-second timeout. No body is set.
    Request request(const QUrl &base, const FileRecipient &recipient, const QString &method) const;
    /// Writes the body of a PUT from `offset` to the end of the file at `source` into
    /// `destination` (replaced): the sealed chunks one after another. PairingFailure
    /// "空间不足，暂时无法准备传输。" when the body file cannot be made,
    /// "找不到完整的手机原件。" when the source ends early; OperationCancelled when `cancelled`
    /// says so between chunks; FileError otherwise.
    void writeBody(const QString &source, const QString &destination, const FileRecipient &recipient,
                   const std::function<bool()> &cancelled = {}) const;

    /// The receiver's step: with a sealed chunk, writes it at `offset` when that is the shelf's
    /// resume point; gives the bytes the shelf holds of the file. Without a chunk it only checks
    /// and reports the resume point. PairingFailure "无效的文件传输。",
    /// "文件分块长度不符。"; CryptoError for a chunk that does not open; FileError (the receiving
    /// file cut back to `offset`) and the shelf's verification failure.
    qint64 writeChunk(const std::optional<QByteArray> &chunk, const FileRecipient &recipient,
                      const FileShelf &shelf) const;
    /// PairingFailure "无效的文件传输。" unless the parcel names a local-network file (size and
    /// digest) and a chunk boundary inside it.
    void checkTransfer() const;
    /// The plaintext of the sealed chunk at `offset`: CryptoError for a chunk that does not
    /// open, PairingFailure "文件分块长度不符。" for one of the wrong length.
    QByteArray openChunk(const QByteArray &chunk, const FileRecipient &recipient) const;

    static FileParcel fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
