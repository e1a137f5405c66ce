/*
 * Serves plaintext from a vault file by deciphering it one chunk at a time. A read maps the
 * position to a chunk, fetches its box and opens it into the caller's buffer or the one-chunk
 * cache. Boxes are fetched by absolute offset, so the reading position lives in the object alone.
 */
#include "KivoraCore/Video/VaultReader.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kivora {

VaultReader::VaultReader(const VaultMedia &media, const QString &folder, const QByteArray &key)
    : m_media(media)
    , m_key(key)
    , m_path(QDir(folder).filePath(media.fileName()))
{
    m_file.reset(::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC));
    if (!m_file.isValid())
        throw FileError::fromErrno(QStringLiteral("open"), m_path, errno);
}

bool VaultReader::seek(quint64 offset)
{
    // Compared unsigned, so a huge offset is refused before the cast could turn it negative.
    if (offset > quint64(m_media.size))
        return false;
    m_position = qint64(offset);
    return true;
}

qint64 VaultReader::read(char *start, qint64 length)
{
    if (m_position >= m_media.size || !start || length <= 0)
        return 0;
    const qint64 index = m_position / VaultMedia::vaultChunkLength;
    const qint64 within = m_position - index * VaultMedia::vaultChunkLength;
    // The last chunk may be short: with a size of 300000 and the position at 262144, index is 1,
    // within 0 and chunkLength 37856.
    const qint64 chunkLength = qMin(m_media.size - index * VaultMedia::vaultChunkLength, VaultMedia::vaultChunkLength);
    if (index != m_cachedIndex && within == 0 && length >= chunkLength) {
        // Opening into the caller's buffer saves keeping the chunk and copying it out.
        readBox(index);
        Crypto::openAesGcmInto(m_box, start, m_key, VaultMedia::chunkContext(m_media.id, index));
        m_position += chunkLength;
        return chunkLength;
    }
    if (index != m_cachedIndex)
        openChunk(index);
    const qint64 count = qMin(m_cached.size() - within, length);
    std::memcpy(start, m_cached.constData() + within, size_t(count));
    m_position += count;
    return count;
}

void VaultReader::readBox(qint64 index)
{
    const qint64 chunkStart = index * VaultMedia::vaultChunkLength;
    const qint64 expected = qMin(m_media.size - chunkStart, VaultMedia::vaultChunkLength) + VaultMedia::vaultBoxOverhead;
    // Every box before this one is full, so box 1 starts at byte 262172.
    const off_t at = off_t(index * (VaultMedia::vaultChunkLength + VaultMedia::vaultBoxOverhead));
    m_box.resize(expected);
    char *box = m_box.data();
    qint64 done = 0;
    while (done < expected) {
        const ssize_t n = ::pread(m_file.get(), box + done, size_t(expected - done), at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError::fromErrno(QStringLiteral("read"), m_path, errno);
        // The file ended early; the length check below turns this into the failure.
        if (n == 0)
            break;
        done += n;
    }
    if (done != expected)
        throw PairingFailure(QStringLiteral("视频文件不完整。"));
}

void VaultReader::openChunk(qint64 index)
{
    readBox(index);
    // If opening throws, neither cache member has changed, so the index still matches the cached
    // bytes.
    m_cached = Crypto::openAesGcm(m_box, m_key, VaultMedia::chunkContext(m_media.id, index));
    m_cachedIndex = index;
}

} // namespace kivora
