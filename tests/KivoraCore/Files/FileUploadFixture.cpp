#include "tests/KivoraCore/Files/FileUploadFixture.h"

#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

namespace kivora::test {

namespace {

UploadAnswer parseUploadAnswer(QByteArray bytes)
{
    UploadAnswer answer;
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    if (bytes.startsWith(interim)) {
        answer.continued = true;
        bytes.remove(0, interim.size());
    }
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return answer;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            answer.headers.insert(QString::fromLatin1(line.left(colon)).toLower(),
                                  QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    return answer;
}

// Writes everything, or as much as the receiver takes before it closes.
bool writeUploadBytes(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(10000))
            return false;
    }
    return true;
}

UploadAnswer readUploadAnswer(QTcpSocket &socket)
{
    QByteArray bytes;
    const QDeadlineTimer deadline(60000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(200);
        bytes.append(socket.readAll());
    }
    bytes.append(socket.readAll());
    return parseUploadAnswer(bytes);
}

} // namespace

UploadFixture::UploadFixture()
    : recipient{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("小明"), installation, 4,
                Crypto::randomBytes(32), QStringLiteral("_parentOwner")}
{
    receiver = std::make_unique<FileLANReceiver>(
        base.path(), [this] { changes.fetchAndAddOrdered(1); }, [](const QString &) {});
}

UploadFixture::~UploadFixture()
{
    receiver.reset();
}

void UploadFixture::serve(QList<FileRecipient> recipients)
{
    if (recipients.isEmpty())
        recipients = {recipient};
    receiver->update(installation, recipients, [this](quint16 ready) { port.storeRelease(ready); });
    QTRY_VERIFY_WITH_TIMEOUT(port.loadAcquire() != 0, 10000);
}

QUrl UploadFixture::address() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port.loadAcquire());
    return url;
}

StudyFile UploadFixture::makeFile(const QString &folder, qint64 size, QString *path)
{
    *path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(*path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 state = 12345;
    for (qint64 written = 0; written < size;) {
        for (qsizetype i = 0; i < block.size(); ++i) {
            state = state * 1103515245u + 12345u;
            block[i] = char(state >> 24);
        }
        const qint64 piece = std::min<qint64>(block.size(), size - written);
        file.write(block.constData(), piece);
        written += piece;
    }
    file.close();
    return StudyFile::fromContents(*path, QStringLiteral("大文件.mp4"), QStringLiteral("public.mpeg-4"), {});
}

QByteArray UploadFixture::head(const FileParcel::Request &request, const QByteArray &extra)
{
    return request.method.toLatin1() + ' ' + request.request.url().path().toLatin1() + " HTTP/1.1\r\n"
        + "Host: 127.0.0.1\r\nX-Request: " + request.request.rawHeader("X-Request") + "\r\nX-Parcel: "
        + request.request.rawHeader("X-Parcel") + "\r\n" + extra + "\r\n";
}

UploadAnswer UploadFixture::exchange(const QByteArray &head, const QByteArray &body, qint64 cutAfter) const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port.loadAcquire()));
    if (!socket.waitForConnected(5000))
        return {};
    writeUploadBytes(socket, head);
    if (cutAfter >= 0) {
        writeUploadBytes(socket, body.left(cutAfter));
        socket.abort();
        return {};
    }
    writeUploadBytes(socket, body);
    return readUploadAnswer(socket);
}

UploadAnswer UploadFixture::exchangeFile(const QByteArray &head, const QString &bodyPath, qint64 cutAfter) const
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port.loadAcquire()));
    if (!socket.waitForConnected(5000))
        return {};
    writeUploadBytes(socket, head);
    QFile body(bodyPath);
    body.open(QIODevice::ReadOnly);
    const qint64 limit = cutAfter >= 0 ? cutAfter : body.size();
    for (qint64 sent = 0; sent < limit;) {
        const QByteArray piece = body.read(std::min<qint64>(4 << 20, limit - sent));
        if (piece.isEmpty() || !writeUploadBytes(socket, piece))
            break;
        sent += piece.size();
    }
    if (cutAfter >= 0) {
        socket.abort();
        return {};
    }
    return readUploadAnswer(socket);
}

} // namespace kivora::test
