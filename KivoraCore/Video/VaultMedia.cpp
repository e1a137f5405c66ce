#include "KivoraCore/Video/VaultMedia.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/VaultPartialFile.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/FileDescriptor.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/WholeIo.h"

#include <QDir>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

/// Fixed text in front of every chunk's associated data; used for nothing else.
constexpr QLatin1StringView vaultChunkPurpose("kivora.vault.chunk.v1:");

/// The plaintext length of the source, which is left at offset 0.
qint64 measureVaultSource(int fd, const QString &path)
{
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0)
        throw FileError::fromErrno(QStringLiteral("seek"), path, errno);
    if (end == 0)
        throw PairingFailure(QStringLiteral("视频文件为空或过大。"));
    if (::lseek(fd, 0, SEEK_SET) < 0)
        throw FileError::fromErrno(QStringLiteral("seek"), path, errno);
    return qint64(end);
}

void sealVaultChunks(int source, int destination, const VaultMedia &media, const QByteArray &key,
                     const std::optional<CancellationToken> &cancel, const QString &sourcePath,
                     const QString &destinationPath)
{
    QByteArray chunk(VaultMedia::vaultChunkLength, Qt::Uninitialized);
    for (qint64 offset = 0; offset < media.size; offset += VaultMedia::vaultChunkLength) {
        if (cancel && cancel->isCancelled())
            throw OperationCancelled();
        const qint64 n = qMin(media.size - offset, VaultMedia::vaultChunkLength);
        if (readUpTo(source, chunk.data(), n, sourcePath) != n)
            throw PairingFailure(QStringLiteral("导入时原文件发生了变化。"));
        const QByteArray context = VaultMedia::chunkContext(media.id, offset / VaultMedia::vaultChunkLength);
        writeWhole(destination, Crypto::sealAesGcm(chunk.left(n), key, context), destinationPath);
    }
    if (::fsync(destination) != 0)
        throw FileError::fromErrno(QStringLiteral("sync"), destinationPath, errno);
}

/// Gives the whole, synced file at `partial` its own name `path` in `folder`, and syncs the
/// folder so that the name survives a power cut. No file is left under `path` on failure.
void nameVaultFile(const QString &partial, const QString &path, const QString &folder)
{
    if (::rename(partial.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0)
        throw FileError::fromErrno(QStringLiteral("rename"), partial, errno);
    const FileDescriptor directory(::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isValid() || ::fsync(directory.get()) != 0) {
        const int error = errno;
        ::unlink(path.toLocal8Bit().constData());
        throw FileError::fromErrno(QStringLiteral("sync"), folder, error);
    }
}

} // namespace

VaultMedia VaultMedia::store(const QString &source, const QString &folder, const QByteArray &key,
                             const std::optional<CancellationToken> &cancel)
{
    VaultMedia media{QUuid::createUuid(), 0};
    // The parent's chosen file may be reached through a link, so the source is opened as named.
    const FileDescriptor input(::open(source.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    if (!input.isValid())
        throw FileError::fromErrno(QStringLiteral("open"), source, errno);
    media.size = measureVaultSource(input.get(), source);
    // Written under its partial name: a file cut short never bears the media's own name.
    const QString partial = QDir(folder).filePath(VaultPartialFile::nameFor(media.fileName()));
    const int created = ::open(partial.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (created < 0)
        throw PairingFailure(QStringLiteral("无法保存视频文件。"));
    FileDescriptor output(created);
    try {
        sealVaultChunks(input.get(), output.get(), media, key, cancel, source, partial);
        output.reset();
        nameVaultFile(partial, QDir(folder).filePath(media.fileName()), folder);
    } catch (...) {
        output.reset();
        ::unlink(partial.toLocal8Bit().constData());
        throw;
    }
    return media;
}

QByteArray VaultMedia::chunkContext(const QUuid &id, qint64 index)
{
    return (vaultChunkPurpose + uuidText(id) + u'#' + QString::number(index)).toUtf8();
}

qint64 VaultMedia::vaultFileLength(qint64 size)
{
    return size + vaultBoxOverhead * ((size + vaultChunkLength - 1) / vaultChunkLength);
}

QString VaultMedia::fileName() const
{
    return uuidText(id);
}

VaultMedia VaultMedia::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    const qint64 size = json.required<qint64>("size");
    // The largest plaintext whose vault file length still fits in 64 bits.
    constexpr qint64 chunks = std::numeric_limits<qint64>::max() / (vaultChunkLength + vaultBoxOverhead);
    if (size < 0 || size > chunks * vaultChunkLength)
        throw DecodingError(json.path().key("size"), QStringLiteral("A vault file size must be a non-negative length that fits the vault."));
    return {json.required<QUuid>("id"), size};
}

QJsonValue VaultMedia::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("size", size).object();
}

} // namespace kivora
