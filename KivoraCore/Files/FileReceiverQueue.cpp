#include "KivoraCore/Files/FileReceiverQueue.h"

#include "KivoraCore/Files/FileRequestHead.h"
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace kivora {

namespace {

Q_LOGGING_CATEGORY(fileReceiverLog, "com.veltrin.kivora.FileReceiver")

const QByteArray receiverForbidden = QByteArrayLiteral("403 Forbidden");
const QByteArray receiverConflict = QByteArrayLiteral("409 Conflict");
// The largest size a parcel may name: 2^62 - 2.
constexpr qint64 receiverSizeBound = 4'611'686'018'427'387'903LL;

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
    m_advertisement.reset();
    m_listener.reset();
    const QList<QTcpSocket *> open = m_clients.keys();
    for (QTcpSocket *socket : open) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_clients.clear();
    m_awaitingHeader.clear();
}

void FileReceiverQueue::update(std::optional<QUuid> installation, const QList<FileRecipient> &recipients,
                               const FileLANReceiver::Ready &onReady)
{
    m_destinations.clear();
    for (const FileRecipient &recipient : recipients) {
        if (recipient.device == installation)
            m_destinations.insert(recipient.child, recipient);
    }
    if (installation != m_installation || m_destinations.isEmpty())
        stop();
    m_installation = installation;
    if (m_installation && !m_listener && !m_destinations.isEmpty())
        startListener(onReady);
}

void FileReceiverQueue::startListener(const FileLANReceiver::Ready &onReady)
{
    auto listener = std::make_unique<QTcpServer>();
    const bool loopback = bool(onReady);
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
        m_advertisement = m_announcer(m_installation->toString(QUuid::WithoutBraces).toUpper(),
                                      QString::fromLatin1(FileTransferWire::serviceType), m_listener->serverPort());
    } catch (const std::exception &error) {
        // The receiver still answers at its address; a phone that knows it can send.
        qCWarning(fileReceiverLog) << "the upload service is not announced:" << error.what();
    }
}

void FileReceiverQueue::accept()
{
    while (QTcpSocket *socket = m_listener ? m_listener->nextPendingConnection() : nullptr) {
        if (m_clients.size() >= connectionLimit) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(nullptr);
        // One sealed chunk and a little more: the body is read a chunk at a time.
        socket->setReadBufferSize(2 * (FileTransferWire::chunkSize + FileTransferWire::sealOverhead));
        m_clients.insert(socket, std::make_shared<Upload>());
        m_awaitingHeader.insert(socket);
        QTimer::singleShot(headTimeoutMs, this, [this, watched = QPointer<QTcpSocket>(socket)] {
            if (watched && m_awaitingHeader.remove(watched.data()))
                watched->abort();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket] { peerFinished(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                forget(socket);
        });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void FileReceiverQueue::forget(QTcpSocket *socket)
{
    m_awaitingHeader.remove(socket);
    if (m_clients.remove(socket)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FileReceiverQueue::read(QTcpSocket *socket)
{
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
    read(socket);
    const std::shared_ptr<Upload> upload = m_clients.value(socket);
    // The peer is done sending; a head or chunk that is still incomplete never will be.
    if (upload && !upload->answered)
        forget(socket);
}

void FileReceiverQueue::readHead(QTcpSocket *socket, Upload &upload)
{
    while (upload.buffer.size() < headReadLimit) {
        const QByteArray more = socket->read(headReadLimit);
        if (more.isEmpty())
            return;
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
        if (!target.startsWith(QLatin1Char('/')) || target.size() != 37 || child.isNull())
            throw invalid;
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
        if (sealed.decodingStatus != QByteArray::Base64DecodingStatus::Ok || parcelText->size() % 4 != 0)
            throw invalid;
        if (head.header(QStringLiteral("transfer-encoding")))
            throw invalid;
        upload.requestID = requestID;
        upload.parcel = FileParcel::fromJson(
            Json::parse(FileTransferWire::open(sealed.decoded, method + requestID, upload.recipient.secret)));

        const qint64 size = upload.parcel.file.size;
        const qint64 offset = upload.parcel.offset;
        if (size < StudyFile::lanThreshold || size >= receiverSizeBound || offset < 0 || offset >= size)
            throw PairingFailure(QStringLiteral("文件大小无效。"));
        const std::optional<qint64> length = requestContentLength(head.header(QStringLiteral("content-length")).value_or(QStringLiteral("0")));
        const qint64 expected = method == QLatin1String("HEAD") ? 0 : FileTransferWire::sealedLength(size - offset);
        if (!length || *length != expected)
            throw PairingFailure(QStringLiteral("传输长度不符。"));
        upload.shelf.emplace(m_base, upload.recipient.family, child);
        if (upload.shelf->loadIndex().removed.contains(upload.parcel.file.id))
            throw PairingFailure(QStringLiteral("文件已删除。"));
        const qint64 current = upload.parcel.writeChunk(std::nullopt, upload.recipient, *upload.shelf);
        if (method == QLatin1String("HEAD") || current != offset) {
            sendReceipt(socket, upload, current);
            return;
        }
        if (head.header(QStringLiteral("expect")).value_or(QString()).toLower() == QLatin1String("100-continue"))
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    } catch (const std::exception &refused) {
        qCDebug(fileReceiverLog) << "refused an upload request:" << refused.what();
        reply(socket, upload, receiverForbidden);
        return;
    }
    upload.inBody = true;
    upload.buffer.remove(0, end + 4);
    readBody(socket, upload);
}

void FileReceiverQueue::readBody(QTcpSocket *socket, Upload &upload)
{
    for (;;) {
        const qint64 plain = std::min(upload.parcel.file.size - upload.parcel.offset, FileTransferWire::chunkSize);
        const qint64 sealed = plain + FileTransferWire::sealOverhead;
        if (upload.buffer.size() < sealed) {
            upload.buffer.append(socket->read(sealed - upload.buffer.size()));
            if (upload.buffer.size() < sealed)
                return;
        }
        if (!writeNextChunk(socket, upload, sealed, plain))
            return;
    }
}

bool FileReceiverQueue::writeNextChunk(QTcpSocket *socket, Upload &upload, qint64 sealed, qint64 plain)
{
    const StudyFile &file = upload.parcel.file;
    qint64 held = 0;
    try {
        const auto now = m_destinations.constFind(upload.recipient.child);
        if (now == m_destinations.constEnd() || !(*now == upload.recipient))
            throw PairingFailure(QStringLiteral("设备已更换。"));
        // Checked before every chunk, not only the last: a file the parent removed stops
        // taking room at once.
        if (upload.shelf->loadIndex().removed.contains(file.id)) {
            QFile::remove(upload.shelf->receivingURL(file.id));
            throw PairingFailure(QStringLiteral("文件已删除。"));
        }
        held = upload.parcel.writeChunk(upload.buffer.left(sealed), upload.recipient, *upload.shelf);
    } catch (const std::exception &conflict) {
        qCDebug(fileReceiverLog) << "stopped an upload:" << conflict.what();
        reply(socket, upload, receiverConflict);
        return false;
    }
    if (m_changed)
        m_changed();
    if (held != file.size && held == upload.parcel.offset + plain) {
        upload.buffer.remove(0, sealed);
        upload.parcel.offset = held;
        return true;
    }
    sendReceipt(socket, upload, held);
    return false;
}

void FileReceiverQueue::reply(QTcpSocket *socket, Upload &upload, const QByteArray &status)
{
    upload.answered = true;
    upload.buffer.clear();
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

void FileReceiverQueue::sendReceipt(QTcpSocket *socket, Upload &upload, qint64 held)
{
    const QString receipt =
        upload.requestID + FileTransferWire::chunkContext(upload.recipient, upload.parcel.file, held);
    const QString proof = FileTransferWire::proof(receipt, upload.recipient.secret);
    reply(socket, upload, "200 OK\r\nX-Received: " + QByteArray::number(held) + "\r\nX-Proof: " + proof.toLatin1());
}

} // namespace kivora
