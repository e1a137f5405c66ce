#include "KivoraCore/Files/FileChunkWriter.h"

#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"
#include "KivoraPlatform/Files/WholeIo.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <pthread.h>
#include <unistd.h>

namespace kivora {

void writeReceivedPieces(const QString &path, qint64 offset, const QList<QByteArray> &pieces)
{
    const FileDescriptor file = RegularFile::open(path, O_WRONLY | O_CREAT);
    try {
        if (::lseek(file.get(), off_t(offset), SEEK_SET) < 0)
            throw FileError::fromErrno(QStringLiteral("seek"), path, errno);
        qint64 at = offset;
        for (const QByteArray &piece : pieces) {
            writeWhole(file.get(), piece, path);
            // Starts writing the piece to storage now, so the disk works while the next piece is
            // copied and fdatasync has less to wait for. Only a hint: fdatasync reports failures.
            (void)::sync_file_range(file.get(), off_t(at), off_t(piece.size()), SYNC_FILE_RANGE_WRITE);
            at += piece.size();
        }
        if (::fdatasync(file.get()) != 0)
            throw FileError::fromErrno(QStringLiteral("sync"), path, errno);
    } catch (...) {
        (void)::ftruncate(file.get(), off_t(offset));
        throw;
    }
}

FileChunkWriter::FileChunkWriter(FileShelf shelf, StudyFile file, qint64 start, Progress progress)
    : m_shelf(std::move(shelf)), m_file(std::move(file)), m_path(m_shelf.receivingURL(m_file.id)),
      m_progress(std::move(progress)), m_durable(start)
{
    m_thread = std::thread([this] { run(); });
}

FileChunkWriter::~FileChunkWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_one();
    m_thread.join();
}

qint64 FileChunkWriter::end() const
{
    const std::lock_guard lock(m_mutex);
    return m_durable + m_queued;
}

qint64 FileChunkWriter::queuedBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_queued;
}

void FileChunkWriter::append(QByteArray plaintext)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_failure)
            return;
        m_queued += plaintext.size();
        m_queue.append(std::move(plaintext));
    }
    m_work.notify_one();
}

qint64 FileChunkWriter::durable() const
{
    const std::lock_guard lock(m_mutex);
    return m_durable;
}

bool FileChunkWriter::idle() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.isEmpty() && !m_writing;
}

std::exception_ptr FileChunkWriter::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void FileChunkWriter::drain()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_queue.isEmpty() && !m_writing; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void FileChunkWriter::run()
{
    // Thread names hold at most 15 characters.
    ::pthread_setname_np(::pthread_self(), "Kivora.filesync");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_queue.isEmpty(); });
        if (m_queue.isEmpty())
            return;
        writeBatch(lock);
        m_done.notify_all();
        lock.unlock();
        if (m_progress)
            m_progress();
        lock.lock();
    }
}

// Writes what is queued, up to a batch, with one synchronization; the lock is released
// meanwhile, so the receiver keeps queueing the next chunks.
void FileChunkWriter::writeBatch(std::unique_lock<std::mutex> &lock)
{
    QList<QByteArray> batch;
    qint64 length = 0;
    while (!m_queue.isEmpty() && length < batchLimit) {
        length += m_queue.constFirst().size();
        batch.append(m_queue.takeFirst());
    }
    const qint64 offset = m_durable;
    m_writing = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
        writeAndHash(offset, batch);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    m_writing = false;
    m_queued -= length;
    if (failure) {
        // Nothing after a failure is written: the chunks still queued could only leave a gap.
        m_failure = failure;
        m_queued = 0;
        m_queue.clear();
        return;
    }
    m_durable = offset + length;
}

void FileChunkWriter::writeAndHash(qint64 offset, const QList<QByteArray> &batch)
{
    // Hashing costs about as much as copying the bytes into the file: the two run side by side.
    std::future<void> hashing = std::async(std::launch::async, [this, offset, &batch] { hashBatch(offset, batch); });
    std::exception_ptr writing;
    try {
        if (!QDir().mkpath(m_shelf.folder(m_file.id)))
            throw FileError::fromErrno(QStringLiteral("create folder"), m_shelf.folder(m_file.id), errno ? errno : EIO);
        writeReceivedPieces(m_path, offset, batch);
    } catch (...) {
        writing = std::current_exception();
    }
    hashing.wait();
    if (writing)
        std::rethrow_exception(writing);
    try {
        hashing.get();
    } catch (...) {
        (void)::truncate(QFile::encodeName(m_path).constData(), off_t(offset));
        throw;
    }
    if (m_hashed == m_file.size)
        m_shelf.promote(m_path, m_file, {m_hashed, m_hasher.finalize()});
}

void FileChunkWriter::hashBatch(qint64 offset, const QList<QByteArray> &batch)
{
    if (m_hashed < offset) {
        // The bytes an earlier upload left; the file is exactly that long (the resume point).
        const FileDescriptor earlier = RegularFile::open(m_path, O_RDONLY);
        QByteArray piece(StudyFile::measuringPiece, Qt::Uninitialized);
        while (m_hashed < offset) {
            const qint64 got = readUpTo(earlier.get(), piece.data(), std::min<qint64>(piece.size(), offset - m_hashed), m_path);
            if (got == 0)
                throw FileError(m_path, QStringLiteral("%1 ended before the resume point").arg(m_path), EIO);
            m_hasher.addData(piece.constData(), got);
            m_hashed += got;
        }
    }
    for (const QByteArray &piece : batch) {
        m_hasher.addData(piece);
        m_hashed += piece.size();
    }
}

} // namespace kivora
