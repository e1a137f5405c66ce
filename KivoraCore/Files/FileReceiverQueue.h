#pragma once

#include "KivoraCore/Files/FileChunkWriter.h"
#include "KivoraCore/Files/FileLANReceiver.h"
#include "KivoraCore/Files/FileParcel.h"
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraCore/Files/ShelfRemovals.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

namespace kivora {

/// The receiver's state and work, living on the receiver's thread: the listener, its
/// announcement, the open connections and the recipients by child.
class FileReceiverQueue : public QObject {
public:
    static constexpr int connectionLimit = 12;
    static constexpr int headTimeoutMs = 10000;
    static constexpr qsizetype headReadLimit = 16384;
    /// Opened chunks an upload may have waiting for the disk before it stops reading: a batch
    /// being written and the next one, so the writer synchronizes several chunks at once (one
    /// fdatasync costs about as much as writing a chunk) and never waits for the receiver while
    /// it is behind; little enough to bound the memory of twelve connections.
    static constexpr qint64 writeAheadLimit = 2 * FileChunkWriter::batchLimit;

    FileReceiverQueue(QString base, FileLANReceiver::Changed changed, FileLANReceiver::Failed failed,
                      FileLANReceiver::Announcer announcer);
    ~FileReceiverQueue() override;

    void update(std::optional<QUuid> installation, const QList<FileRecipient> &recipients,
                const FileLANReceiver::Ready &onReady);
    /// Closes the listener and every connection.
    void stop();

private:
    /// One request and where it stands.
    struct Upload {
        QByteArray buffer;
        bool inBody = false;
        bool answered = false;
        QString requestID;
        FileParcel parcel;
        FileRecipient recipient;
        std::optional<FileShelf> shelf;
        /// The writer of the file, shared with other connections sending the same file.
        std::shared_ptr<FileChunkWriter> writer;
        /// Reading stopped until the writer catches up (or, after the last chunk, files it).
        bool waitingForWriter = false;
        bool peerDone = false;
    };

    void startListener(const FileLANReceiver::Ready &onReady);
    void accept();
    void read(QTcpSocket *socket);
    void readHead(QTcpSocket *socket, Upload &upload);
    void answerHead(QTcpSocket *socket, Upload &upload, qsizetype end);
    void readBody(QTcpSocket *socket, Upload &upload);
    /// Opens the chunk at the front of the buffer and queues it for writing; false once the
    /// request is answered or waits for its writer.
    bool writeNextChunk(QTcpSocket *socket, Upload &upload, qint64 sealed, qint64 plain);
    /// The writer of the upload's file, made at the shelf's resume point when there is none.
    std::shared_ptr<FileChunkWriter> writerFor(Upload &upload);
    /// Lets a running writer of `file` on `shelf` finish, so the shelf's resume point stands on
    /// synchronized bytes; its failure is dropped with it (the file is cut back already).
    void settleWriter(const FileShelf &shelf, const QUuid &file);
    /// After a writer synchronized a batch, filed the file or failed: answers and resumes the
    /// uploads of its file.
    void writerProgressed(const QString &path);
    /// Forgets the writers no upload uses any more that have nothing left to write.
    void releaseIdleWriters();
    void peerFinished(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    void reply(QTcpSocket *socket, Upload &upload, const QByteArray &status);
    void sendReceipt(QTcpSocket *socket, Upload &upload, qint64 held);

    QString m_base;
    FileLANReceiver::Changed m_changed;
    FileLANReceiver::Failed m_failed;
    FileLANReceiver::Announcer m_announcer;
    std::unique_ptr<QTcpServer> m_listener;
    std::unique_ptr<ServiceAdvertisement> m_advertisement;
    std::optional<QUuid> m_installation;
    QSet<QTcpSocket *> m_awaitingHeader;
    QHash<QTcpSocket *, std::shared_ptr<Upload>> m_clients;
    QMap<QUuid, FileRecipient> m_destinations;
    /// Running writers by the path of their "receiving" file.
    QHash<QString, std::shared_ptr<FileChunkWriter>> m_writers;
    /// The shelves' removals, read again only when an index changed.
    ShelfRemovals m_removals;
};

} // namespace kivora
