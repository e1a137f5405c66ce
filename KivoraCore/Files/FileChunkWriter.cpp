#include "KivoraCore/Files/FileChunkWriter.h"

#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"
#include "KivoraPlatform/Files/WholeIo.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace kivora {

void writeReceivedPieces(const QString &path, qint64 offset, const QList<QByteArray> &pieces)
{
    const FileDescriptor file = RegularFile::open(path, O_WRONLY | O_CREAT);
    try {
        if (::lseek(file.get(), off_t(offset), SEEK_SET) < 0)
            throw FileError::fromErrno(QStringLiteral("seek"), path, errno);
        for (const QByteArray &piece : pieces)
            writeWhole(file.get(), piece, path);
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
    ::pthread_setname_np(::pthread_self(), "Kivora.file-write");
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

// Writes everything queued so far with one synchronization; the lock is released meanwhile,
// so the receiver keeps queueing the next chunks.
void FileChunkWriter::writeBatch(std::unique_lock<std::mutex> &lock)
{
    const QList<QByteArray> batch = std::exchange(m_queue, {});
    const qint64 offset = m_durable;
    qint64 length = 0;
    for (const QByteArray &piece : batch)
        length += piece.size();
    m_writing = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
        if (!QDir().mkpath(m_shelf.folder(m_file.id)))
            throw FileError::fromErrno(QStringLiteral("create folder"), m_shelf.folder(m_file.id), errno ? errno : EIO);
        writeReceivedPieces(m_path, offset, batch);
        if (offset + length == m_file.size)
            m_shelf.promote(m_path, m_file);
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

} // namespace kivora
