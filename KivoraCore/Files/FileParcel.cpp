/*
 * Covers both ends of one upload: the phone's side seals the request and its body, the computer's
 * side checks the parcel, opens a chunk and writes it to the shelf. Both ends build a chunk's
 * context from the recipient, the file and the chunk's position, so they must agree on all three.
 * Offsets move in whole chunks and only a file's last chunk may be shorter, which lets an
 * interrupted upload continue at the shelf's resume point.
 */
#include "KivoraCore/Files/FileParcel.h"

#include "KivoraCore/Files/FileChunkWriter.h"
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"
#include "KivoraPlatform/Files/WholeIo.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

// A source that ends early gives fewer than `count` bytes instead of an error, so the caller has
// to compare the length.
QByteArray readParcelSource(int fd, qint64 count, const QString &path)
{
    QByteArray bytes(count, Qt::Uninitialized);
    bytes.truncate(readUpTo(fd, bytes.data(), count, path));
    return bytes;
}

} // namespace

FileParcel::Request FileParcel::request(const QUrl &base, const FileRecipient &recipient, const QString &method) const
{
    QUrl url = base;
    url.setPath(QLatin1Char('/') + uuidText(recipient.child));
    const QString requestID = uuidText(QUuid::createUuid());
    FileParcel sent = *this;
    sent.file.tags.clear();
    // The receiver rebuilds this context from the request line and "X-Request", so neither may
    // change after sealing.
    const QByteArray sealed =
        FileTransferWire::seal(Json::serialize(sent.toJson()), method + requestID, recipient.secret);
    QNetworkRequest request(url);
    request.setRawHeader("X-Request", requestID.toLatin1());
    request.setRawHeader("X-Parcel", sealed.toBase64());
    request.setTransferTimeout(30000);
    return {method, requestID, request};
}

void FileParcel::writeBody(const QString &source, const QString &destination, const FileRecipient &recipient,
                           const std::function<bool()> &cancelled) const
{
    const FileDescriptor input = RegularFile::open(source, O_RDONLY);
    if (::lseek(input.get(), off_t(offset), SEEK_SET) < 0)
        throw FileError::fromErrno(QStringLiteral("seek"), source, errno);
    FileDescriptor output;
    try {
        output = RegularFile::open(destination, O_WRONLY | O_CREAT | O_TRUNC);
    } catch (const FileError &) {
        throw PairingFailure(QStringLiteral("空间不足，暂时无法准备传输。"));
    }
    // With a file of two and a half chunks and `offset` one chunk in, this writes a whole chunk
    // and then a half one.
    for (qint64 position = offset; position < file.size;) {
        if (cancelled && cancelled())
            throw OperationCancelled();
        const qint64 length = std::min(file.size - position, FileTransferWire::chunkSize);
        const QByteArray piece = readParcelSource(input.get(), length, source);
        if (piece.size() < length)
            throw PairingFailure(QStringLiteral("找不到完整的手机原件。"));
        // Uses the running position, not `offset`: the receiver advances its own parcel's offset
        // with every chunk it takes.
        const QString context = FileTransferWire::chunkContext(recipient, file, position);
        writeWhole(output.get(), FileTransferWire::seal(piece, context, recipient.secret), destination);
        position += length;
    }
}

QByteArray FileParcel::openChunk(const QByteArray &chunk, const FileRecipient &recipient) const
{
    const QByteArray plaintext =
        FileTransferWire::open(chunk, FileTransferWire::chunkContext(recipient, file, offset), recipient.secret);
    if (plaintext.size() != std::min(file.size - offset, FileTransferWire::chunkSize))
        throw PairingFailure(QStringLiteral("文件分块长度不符。"));
    return plaintext;
}

void FileParcel::checkTransfer() const
{
    // A SHA-256 digest has 32 bytes. An offset equal to the size is refused too, as no byte would
    // be left to send.
    if (file.size < StudyFile::lanThreshold || file.digest.size() != 32 || offset < 0 || offset >= file.size
        || offset % FileTransferWire::chunkSize != 0)
        throw PairingFailure(QStringLiteral("无效的文件传输。"));
}

qint64 FileParcel::writeChunk(const std::optional<QByteArray> &chunk, const FileRecipient &recipient,
                              const FileShelf &shelf) const
{
    checkTransfer();
    const qint64 current = shelf.resumePoint(file);
    // A sender at the wrong offset learns where to continue, and its chunk is not even opened.
    if (!chunk || current != offset)
        return current;
    const QByteArray plaintext = openChunk(*chunk, recipient);
    const QString receiving = shelf.receivingURL(file.id);
    // `mkpath` only returns false, so `errno` may be zero; EIO is reported then.
    if (!QDir().mkpath(shelf.folder(file.id)))
        throw FileError::fromErrno(QStringLiteral("create folder"), shelf.folder(file.id), errno ? errno : EIO);
    writeReceivedPieces(receiving, offset, {plaintext});
    const qint64 held = offset + plaintext.size();
    // Equality is enough, since `openChunk` lets no chunk reach past the file's size.
    if (held == file.size)
        shelf.promote(receiving, file);
    return held;
}

FileParcel FileParcel::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<StudyFile>("file"), json.required<qint64>("offset")};
}

QJsonValue FileParcel::toJson() const
{
    return Json::ObjectWriter().set("file", file).set("offset", offset).object();
}

} // namespace kivora
