/*
 * Accepts upload connections, checks each request's head against the served recipients and passes
 * the body, chunk by chunk, to a writer shared by all connections for the same file. A connection
 * goes from reading its head to reading its body to being answered, and is answered once. Sockets,
 * uploads and the writer table belong to this object's thread; writers report back through queued
 * calls. When a writer falls too far behind, its uploads stop reading until it catches up, and the
 * final receipt waits until the file is filed.
 */
#include "KivoraCore/Files/FileReceiverQueue.h"

#include "KivoraCore/Files/FileRequestHead.h"
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace kivora {

namespace {

Q_LOGGING_CATEGORY(fileReceiverLog, "com.veltrin.kivora.FileReceiver")

const QByteArray receiverForbidden = QByteArrayLiteral("403 Forbidden");
// "403 Forbidden" answers a head that is refused, "409 Conflict" an upload that fails once its
// body is being read.
const QByteArray receiverConflict = QByteArrayLiteral("409 Conflict");
// The largest size a parcel may name: 2^62 - 2.
constexpr qint64 receiverSizeBound = 4'611'686'018'427'387'903LL;

// Empty, non-numeric and overflowing texts give no value. A negative number does pass here, but
// `answerHead` then refuses it because it differs from the expected length.
std::optional<qint64> requestContentLength(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // toLongLong takes surrounding blanks; the header's value must be the number alone.
    if (!ok || text.isEmpty() || text.trimmed() != text)
        return std::nullopt;
    return value;
}

std::unique_ptr<ServiceAdvertisement> announceOnSystemBus(const QString &name, const QString &type, quint16 port)
{
    return std::make_unique<ServiceAdvertisement>(name, type, port);
}

} // namespace

FileReceiverQueue::FileReceiverQueue(QString base, FileLANReceiver::Changed changed, FileLANReceiver::Failed failed,
                                     FileLANReceiver::Announcer announcer)
    : m_base(std::move(base)), m_changed(std::move(changed)), m_failed(std::move(failed)),
      m_announcer(announcer ? std::move(announcer) : FileLANReceiver::Announcer(announceOnSystemBus))
{
}

FileReceiverQueue::~FileReceiverQueue()
{
    stop();
}

void FileReceiverQueue::stop()
{
    // The announcement goes before the listener, so the service is not advertised on a port that
    // is already closed.
    m_advertisement.reset();
    m_listener.reset();
    const QList<QTcpSocket *> open = m_clients.keys();
    for (QTcpSocket *socket : open) {
        // Without this, `abort` would emit `disconnected` and call `forget`, which changes
        // `m_clients` and schedules a second deletion of the socket deleted here.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    // Uploads share ownership of their writers, so they go first and leave the writer table as the
    // remaining owner.
    m_clients.clear();
    m_awaitingHeader.clear();
    // Each writer finishes what it has queued: those are whole, opened chunks.
    m_writers.clear();
}

void FileReceiverQueue::update(std::optional<QUuid> installation, const QList<FileRecipient> &recipients,
                               const FileLANReceiver::Ready &onReady)
{
    // Rebuilt on each call. Running uploads keep their own copy of the recipient and compare it
    // with this table before each chunk.
    m_destinations.clear();
    for (const FileRecipient &recipient : recipients) {
        if (recipient.device == installation)
            m_destinations.insert(recipient.child, recipient);
    }
    if (installation != m_installation || m_destinations.isEmpty())
        stop();
    m_installation = installation;
    // A listener that is still running is kept with its port, and `onReady` is not called again.
    // One that was dropped after an accept error is started anew by the next update.
    if (m_installation && !m_listener && !m_destinations.isEmpty())
        startListener(onReady);
}

void FileReceiverQueue::startListener(const FileLANReceiver::Ready &onReady)
{
    auto listener = std::make_unique<QTcpServer>();
    const bool loopback = bool(onReady);
    // Port 0 lets the system pick a free port, so the real one has to be asked for after
    // listening.
    if (!listener->listen(loopback ? QHostAddress::LocalHost : QHostAddress::Any, 0)) {
        if (m_failed)
            m_failed(listener->errorString());
        return;
    }
    connect(listener.get(), &QTcpServer::newConnection, this, [this] { accept(); });
    connect(listener.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        if (m_failed && m_listener)
            m_failed(m_listener->errorString());
        m_advertisement.reset();
        m_listener.reset();
    });
    m_listener = std::move(listener);
    if (loopback) {
        onReady(m_listener->serverPort());
        return;
    }
    try {
        // `update` starts a listener only when an installation is set, so it can be dereferenced
        // here.
        m_advertisement = m_announcer(uuidText(*m_installation),
                                      QString::fromLatin1(FileTransferWire::serviceType), m_listener->serverPort());
    } catch (const std::exception &error) {
        // The receiver still answers at its address; a phone that knows it can send.
        qCWarning(fileReceiverLog) << "the upload service is not announced:" << error.what();
    }
}

void FileReceiverQueue::accept()
{
    // Takes all waiting connections, as one signal may stand for several of them.
    while (QTcpSocket *socket = m_listener ? m_listener->nextPendingConnection() : nullptr) {
        if (m_clients.size() >= connectionLimit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The server is the parent of the sockets it hands out and would delete them with itself.
        // Without a parent, running uploads survive a dropped listener; `stop` and `forget` delete
        // the sockets instead.
        socket->setParent(nullptr);
        // One sealed chunk and a little more: the body is read a chunk at a time.
        socket->setReadBufferSize(2 * (FileTransferWire::chunkSize + FileTransferWire::sealOverhead));
        m_clients.insert(socket, std::make_shared<Upload>());
        m_awaitingHeader.insert(socket);
        // Limits only the wait for a complete head: `answerHead` takes the socket out of
        // `m_awaitingHeader`, after which the timer does nothing. The QPointer covers a socket
        // deleted before the time is up.
        QTimer::singleShot(headTimeoutMs, this, [this, watched = QPointer<QTcpSocket>(socket)] {
            if (watched && m_awaitingHeader.remove(watched.data()))
                watched->abort();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket] { peerFinished(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        // A peer that closes its side is no failure here: bytes it sent may still be waiting to be
        // read, and the two handlers above deal with the end of the connection.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                forget(socket);
        });
        // Bytes that arrived before `readyRead` was connected raise no further signal by
        // themselves, so they are read now.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void FileReceiverQueue::forget(QTcpSocket *socket)
{
    m_awaitingHeader.remove(socket);
    // Several signals can report the same dead socket; only the first finds it in the table.
    // Deletion is deferred because this often runs inside one of the socket's own signals.
    if (m_clients.remove(socket)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    releaseIdleWriters();
}

void FileReceiverQueue::read(QTcpSocket *socket)
{
    // This copy of the pointer keeps the upload alive when `forget` removes it from the table
    // further down the call, while references to it are still in use.
    const std::shared_ptr<Upload> upload = m_clients.value(socket);
    if (!upload || upload->answered)
        return;
    if (upload->inBody)
        readBody(socket, *upload);
    else
        readHead(socket, *upload);
}

void FileReceiverQueue::peerFinished(QTcpSocket *socket)
{
    const std::shared_ptr<Upload> upload = m_clients.value(socket);
    // Set before reading, so `readBody` can tell a chunk that will stay incomplete from one still
    // on its way.
    if (upload)
        upload->peerDone = true;
    read(socket);
    // The peer is done sending; a head or chunk that is still incomplete never will be. An
    // upload waiting for its writer reads (or answers) once the writer catches up.
    if (upload && !upload->answered && !upload->waitingForWriter)
        forget(socket);
}

// Collects bytes until the blank line that ends the head. A head that passes the limit without one
// closes the connection without an answer.
void FileReceiverQueue::readHead(QTcpSocket *socket, Upload &upload)
{
    while (upload.buffer.size() < headReadLimit) {
        const QByteArray more = socket->read(headReadLimit);
        if (more.isEmpty())
            return;
        // Steps back three bytes because the four-byte end mark may be split between reads. With
        // 100 bytes held that end in "\r\n\r", the search starts at 97 and finds the mark once the
        // last "\n" arrives.
        const qsizetype searchFrom = std::max<qsizetype>(0, upload.buffer.size() - 3);
        upload.buffer.append(more);
        const qsizetype end = upload.buffer.indexOf("\r\n\r\n", searchFrom);
        if (end >= 0) {
            answerHead(socket, upload, end);
            return;
        }
    }
    forget(socket);
}

// Decides what becomes of a request whose head ends at `end`. Any exception on the way gives "403
// Forbidden", a HEAD or a PUT at the wrong offset gets a receipt with the resume point, and only a
// PUT at the resume point goes on to its body.
void FileReceiverQueue::answerHead(QTcpSocket *socket, Upload &upload, qsizetype end)
{
    m_awaitingHeader.remove(socket);
    try {
        const FileRequestHead head = FileRequestHead::parse(upload.buffer.left(end));
        const PairingFailure invalid(QStringLiteral("无效的文件请求。"));
        if (head.requestLine.size() != 3)
            throw invalid;
        const QString method = head.requestLine.at(0);
        const QString target = head.requestLine.at(1);
        if (method != QLatin1String("HEAD") && method != QLatin1String("PUT"))
            throw invalid;
        const QUuid child = QUuid::fromString(target.mid(1));
        // A slash and the 36 characters of an id without braces make 37.
        if (!target.startsWith(QLatin1Char('/')) || target.size() != 37 || child.isNull())
            throw invalid;
        // The recipient must be known before the parcel can be opened, since its secret is the
        // key.
        if (!m_destinations.contains(child))
            throw invalid;
        upload.recipient = m_destinations.value(child);
        const QString requestID = head.header(QStringLiteral("x-request")).value_or(QString());
        if (requestID.size() != 36 || QUuid::fromString(requestID).isNull())
            throw invalid;
        const auto parcelText = head.header(QStringLiteral("x-parcel"));
        if (!parcelText)
            throw invalid;
        const auto sealed = QByteArray::fromBase64Encoding(parcelText->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The length test also refuses base64 without its padding, such as a text of 6 characters.
        if (sealed.decodingStatus != QByteArray::Base64DecodingStatus::Ok || parcelText->size() % 4 != 0)
            throw invalid;
        // The body's length has to be known in advance for the comparison below.
        if (head.header(QStringLiteral("transfer-encoding")))
            throw invalid;
        upload.requestID = requestID;
        // The context is the method and the id as received, the same text `FileParcel::request`
        // seals with.
        upload.parcel = FileParcel::fromJson(
            Json::parse(FileTransferWire::open(sealed.decoded, method + requestID, upload.recipient.secret)));

        const qint64 size = upload.parcel.file.size;
        const qint64 offset = upload.parcel.offset;
        if (size < StudyFile::lanThreshold || size >= receiverSizeBound || offset < 0 || offset >= size)
            throw PairingFailure(QStringLiteral("文件大小无效。"));
        const std::optional<qint64> length = requestContentLength(head.header(QStringLiteral("content-length")).value_or(QStringLiteral("0")));
        // A HEAD carries no body, and a missing "Content-Length" counts as 0, so it passes for
        // HEAD but not for PUT.
        const qint64 expected = method == QLatin1String("HEAD") ? 0 : FileTransferWire::sealedLength(size - offset);
        if (!length || *length != expected)
            throw PairingFailure(QStringLiteral("传输长度不符。"));
        upload.shelf.emplace(m_base, upload.recipient.family, child);
        if (m_removals.contains(*upload.shelf, upload.parcel.file.id))
            throw PairingFailure(QStringLiteral("文件已删除。"));
        // A writer left by an earlier connection may still be working on this file. Its bytes must
        // be durable before the resume point is read, or the receipt would lag behind the file.
        settleWriter(*upload.shelf, upload.parcel.file.id);
        const qint64 current = upload.parcel.writeChunk(std::nullopt, upload.recipient, *upload.shelf);
        // If the phone starts at 0 while the shelf already holds three chunks, the receipt names
        // the length of those three and no body is read.
        if (method == QLatin1String("HEAD") || current != offset) {
            sendReceipt(socket, upload, current);
            return;
        }
        // Sent after all checks, so a phone that waits for it does not upload a body that would be
        // refused.
        if (head.header(QStringLiteral("expect")).value_or(QString()).toLower() == QLatin1String("100-continue"))
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    } catch (const std::exception &refused) {
        qCDebug(fileReceiverLog) << "refused an upload request:" << refused.what();
        reply(socket, upload, receiverForbidden);
        return;
    }
    upload.inBody = true;
    // Drops the head and its four-byte end mark: with `end` at 200, 204 bytes go. Whatever remains
    // is the start of the first chunk.
    upload.buffer.remove(0, end + 4);
    readBody(socket, upload);
}

// Gathers one sealed chunk at a time and passes it on. While the upload waits for its writer
// nothing is taken from the socket, so its limited read buffer fills up and the connection slows
// the phone down.
void FileReceiverQueue::readBody(QTcpSocket *socket, Upload &upload)
{
    while (!upload.waitingForWriter && !upload.answered) {
        // The last chunk may be short: at two chunks into a file of two and a half, `plain` is
        // half a chunk.
        const qint64 plain = std::min(upload.parcel.file.size - upload.parcel.offset, FileTransferWire::chunkSize);
        const qint64 sealed = plain + FileTransferWire::sealOverhead;
        const qsizetype held = upload.buffer.size();
        if (held < sealed) {
            // Straight into the chunk's buffer: one copy out of the socket's own buffer.
            upload.buffer.resize(sealed);
            const qint64 got = socket->read(upload.buffer.data() + held, sealed - held);
            // `read` gives -1 on an error; that counts as no bytes, so what was already held stays
            // intact.
            upload.buffer.resize(held + std::max<qint64>(got, 0));
            if (upload.buffer.size() < sealed) {
                // A peer done sending leaves this chunk incomplete for good.
                if (upload.peerDone && socket->bytesAvailable() == 0)
                    forget(socket);
                return;
            }
        }
        if (!writeNextChunk(socket, upload, sealed, plain))
            return;
    }
}

// Returns true when the next chunk may be read at once, and false when the upload was answered or
// has to wait for its writer.
bool FileReceiverQueue::writeNextChunk(QTcpSocket *socket, Upload &upload, qint64 sealed, qint64 plain)
{
    const StudyFile &file = upload.parcel.file;
    try {
        // The recipients may have changed since the head was accepted, so both the child's entry
        // and its content are compared again.
        const auto now = m_destinations.constFind(upload.recipient.child);
        if (now == m_destinations.constEnd() || !(*now == upload.recipient))
            throw PairingFailure(QStringLiteral("设备已更换。"));
        // Checked before every chunk, not only the last: a file the parent removed stops
        // taking room at once. The index is read again only when it changed.
        if (m_removals.contains(*upload.shelf, file.id)) {
            // The queue is drained before the file is removed, so no batch is still being written
            // to that path.
            upload.writer.reset();
            settleWriter(*upload.shelf, file.id);
            m_writers.remove(upload.shelf->receivingURL(file.id));
            QFile::remove(upload.shelf->receivingURL(file.id));
            throw PairingFailure(QStringLiteral("文件已删除。"));
        }
        const std::shared_ptr<FileChunkWriter> writer = writerFor(upload);
        if (upload.parcel.offset != writer->end()) {
            // Another connection got ahead with this file: report where it stands.
            writer->drain();
            sendReceipt(socket, upload, writer->durable());
            return false;
        }
        if (const std::exception_ptr failure = writer->failure())
            std::rethrow_exception(failure);
        // The chunk is opened with the parcel's current offset as part of its context, so the
        // offset may only advance afterwards. A chunk that does not open throws here and nothing
        // is queued.
        writer->append(upload.parcel.openChunk(upload.buffer.left(sealed), upload.recipient));
        upload.buffer.remove(0, sealed);
        upload.parcel.offset += plain;
        // After the last chunk the receipt waits for the file to be filed; before it, reading
        // waits while the writer is far enough behind.
        upload.waitingForWriter = upload.parcel.offset == file.size || writer->queuedBytes() >= writeAheadLimit;
    } catch (const std::exception &conflict) {
        qCDebug(fileReceiverLog) << "stopped an upload:" << conflict.what();
        reply(socket, upload, receiverConflict);
        return false;
    }
    return !upload.waitingForWriter;
}

std::shared_ptr<FileChunkWriter> FileReceiverQueue::writerFor(Upload &upload)
{
    // An upload stays with its first writer, even after `settleWriter` took a failed one out of
    // the table, and so meets that failure at its next chunk.
    if (upload.writer)
        return upload.writer;
    const QString path = upload.shelf->receivingURL(upload.parcel.file.id);
    std::shared_ptr<FileChunkWriter> &writer = m_writers[path];
    if (!writer) {
        // No writer runs for this file, so the shelf's resume point is on synchronized bytes.
        const qint64 start = upload.parcel.writeChunk(std::nullopt, upload.recipient, *upload.shelf);
        // The callback runs on the writer's thread, so it only queues a call to this one. It
        // captures the path, not the writer, which therefore does not keep itself alive.
        writer = std::make_shared<FileChunkWriter>(*upload.shelf, upload.parcel.file, start, [this, path] {
            QMetaObject::invokeMethod(this, [this, path] { writerProgressed(path); }, Qt::QueuedConnection);
        });
    }
    upload.writer = writer;
    return writer;
}

void FileReceiverQueue::settleWriter(const FileShelf &shelf, const QUuid &file)
{
    const QString path = shelf.receivingURL(file);
    const std::shared_ptr<FileChunkWriter> writer = m_writers.value(path);
    if (!writer)
        return;
    try {
        // Blocks this thread until the queued chunks are written. A failure is only logged,
        // because the file is then cut back to its durable bytes and a new request can continue
        // from there.
        writer->drain();
    } catch (const std::exception &failure) {
        qCDebug(fileReceiverLog) << "an earlier upload failed:" << failure.what();
    }
    // A failed writer goes; uploads still holding it are answered at their next step.
    if (writer->failure())
        m_writers.remove(path);
}

void FileReceiverQueue::writerProgressed(const QString &path)
{
    const std::shared_ptr<FileChunkWriter> writer = m_writers.value(path);
    if (!writer)
        return;
    if (m_changed)
        m_changed();
    // Works on a copy of the keys and looks each one up again, because answering or reading for
    // one socket can remove entries from the table.
    const QList<QTcpSocket *> sockets = m_clients.keys();
    for (QTcpSocket *socket : sockets) {
        const std::shared_ptr<Upload> upload = m_clients.value(socket);
        if (!upload || upload->writer != writer || upload->answered || !upload->waitingForWriter)
            continue;
        if (writer->failure()) {
            qCDebug(fileReceiverLog) << "stopped an upload: the file could not be written";
            reply(socket, *upload, receiverConflict);
        } else if (upload->parcel.offset == upload->parcel.file.size) {
            // The last byte can be durable before the file is verified and filed. The receipt
            // waits for an idle writer, which reports progress once more after filing.
            if (writer->idle())
                sendReceipt(socket, *upload, writer->durable());
        } else if (writer->queuedBytes() < writeAheadLimit) {
            // Cleared first, since `readBody` does nothing while the flag is set.
            upload->waitingForWriter = false;
            readBody(socket, *upload);
        }
    }
    releaseIdleWriters();
}

void FileReceiverQueue::releaseIdleWriters()
{
    for (auto it = m_writers.begin(); it != m_writers.end();) {
        // A count of one means that only this table holds the writer. Requiring it to be idle as
        // well avoids waiting for the disk when it is destroyed.
        if (it->use_count() == 1 && (*it)->idle())
            it = m_writers.erase(it);
        else
            ++it;
    }
}

// Ends the upload: later bytes are ignored, and its buffer and its hold on the writer are given
// up. `status` may carry further header lines after the status itself, as in `sendReceipt`.
// Closing this way still sends the pending answer, and `disconnected` then leads to `forget`.
void FileReceiverQueue::reply(QTcpSocket *socket, Upload &upload, const QByteArray &status)
{
    upload.answered = true;
    upload.buffer.clear();
    upload.writer.reset();
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

void FileReceiverQueue::sendReceipt(QTcpSocket *socket, Upload &upload, qint64 held)
{
    // The proof covers the request's id, the recipient, the file and `held`, so it holds for this
    // one answer and not for another request or length.
    const QString receipt =
        upload.requestID + FileTransferWire::chunkContext(upload.recipient, upload.parcel.file, held);
    const QString proof = FileTransferWire::proof(receipt, upload.recipient.secret);
    reply(socket, upload, "200 OK\r\nX-Received: " + QByteArray::number(held) + "\r\nX-Proof: " + proof.toLatin1());
}

} // namespace kivora
