#pragma once

#include "KivoraCore/Files/FileShelf.h"
#include "KivoraCore/Files/StudyFile.h"
#include "KivoraPlatform/Crypto/Sha256Hasher.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace kivora {

/// Writes `pieces` one after another at `offset` of the file at `path` and synchronizes them
/// to storage (fdatasync: the bytes and the file's new length, which is the resume point). On
/// any failure the file is cut back to `offset`, so it only ever holds whole chunks.
void writeReceivedPieces(const QString &path, qint64 offset, const QList<QByteArray> &pieces);

/// Writes the opened chunks of one upload into the file's "receiving" file on a thread of its
/// own, so the receiver reads and opens the next chunks while the disk works. The chunks that
/// queued up meanwhile (up to `batchLimit`) are written together and synchronized with one
/// fdatasync. Only bytes that are synchronized count as `durable`: the receipts the receiver
/// sends come from it, and `drain` leaves the shelf's resume point on synchronized bytes. The
/// writer hashes the bytes it writes (and, first, those the file already held), so once the last
/// byte is durable the shelf checks the size and digest without reading the file again, and
/// files the original.
///
/// `append`, `end`, `queuedBytes` and `drain` belong to the receiver's thread. `progress` is
/// called on the writer's thread after each synchronized batch, after a failure and once the
/// file is filed.
class FileChunkWriter {
public:
    using Progress = std::function<void()>;
    /// The most one synchronization covers. A receiver that lets twice as much wait keeps the
    /// writer busy: the next batch fills up while this one is written.
    static constexpr qint64 batchLimit = 8 * FileShelf::resumeStep;

    /// Continues the file at `start`, the shelf's resume point.
    FileChunkWriter(FileShelf shelf, StudyFile file, qint64 start, Progress progress);
    /// Finishes the queued writes first.
    ~FileChunkWriter();
    FileChunkWriter(const FileChunkWriter &) = delete;
    FileChunkWriter &operator=(const FileChunkWriter &) = delete;

    /// Where the next chunk goes: the durable bytes and the queued ones.
    qint64 end() const;
    /// Bytes queued or being written, not yet durable.
    qint64 queuedBytes() const;
    /// Queues the plaintext of the chunk that starts at `end()`.
    void append(QByteArray plaintext);
    /// Bytes synchronized to storage; the file's size once the shelf verified and filed it.
    qint64 durable() const;
    /// Nothing is queued or being written.
    bool idle() const;
    /// The failure that stopped the writer (the file is cut back to its durable bytes), if any.
    std::exception_ptr failure() const;
    /// Waits until nothing is queued or being written; throws the writer's failure.
    void drain();

private:
    void run();
    void writeBatch(std::unique_lock<std::mutex> &lock);
    /// Writes, hashes and synchronizes `batch` at `offset`; files the original after the last byte.
    void writeAndHash(qint64 offset, const QList<QByteArray> &batch);
    /// Adds `batch` to the hash, after the file's bytes before `offset` when they are not in it yet.
    void hashBatch(qint64 offset, const QList<QByteArray> &batch);

    const FileShelf m_shelf;
    const StudyFile m_file;
    const QString m_path;
    const Progress m_progress;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    QList<QByteArray> m_queue;
    qint64 m_queued = 0;
    qint64 m_durable = 0;
    bool m_writing = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    /// The file's bytes from the first on, as far as `m_hashed`; one batch at a time hashes them
    /// beside the writer's thread.
    Crypto::Sha256Hasher m_hasher;
    qint64 m_hashed = 0;
    std::thread m_thread;
};

} // namespace kivora
