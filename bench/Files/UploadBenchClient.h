#pragma once

// The phone's side of an upload in the study-file benchmarks: the raw head of a PUT of a whole
// file and one connection that sends it with its body file and reads the receiver's answer.
#include "KivoraCore/Files/FileParcel.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace kivora::bench {

/// The head of a PUT of the whole of `file` to `recipient` with a body of `bodyLength` bytes.
inline QByteArray uploadHead(const StudyFile &file, const FileRecipient &recipient, qint64 bodyLength)
{
    const FileParcel::Request request = FileParcel{file, 0}.request(QUrl(), recipient, QStringLiteral("PUT"));
    return "PUT " + request.request.url().path().toLatin1() + " HTTP/1.1\r\nX-Request: "
        + request.request.rawHeader("X-Request") + "\r\nX-Parcel: " + request.request.rawHeader("X-Parcel")
        + "\r\nContent-Length: " + QByteArray::number(bodyLength) + "\r\n\r\n";
}

/// Sends `head` and the body file and waits for the receiver's answer; the answer's status line.
inline QByteArray sendUpload(quint16 port, const QByteArray &head, const QString &bodyPath)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    socket.write(head);
    QFile body(bodyPath);
    body.open(QIODevice::ReadOnly);
    while (!body.atEnd()) {
        socket.write(body.read(4 << 20));
        while (socket.bytesToWrite() > (8 << 20))
            socket.waitForBytesWritten(10000);
    }
    while (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(10000);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(60000))
        answer.append(socket.readAll());
    answer.append(socket.readAll());
    return answer.left(answer.indexOf("\r\n"));
}

} // namespace kivora::bench
