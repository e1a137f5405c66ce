#pragma once

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Migration/MigrationRequest.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>

class QTcpSocket;
class QTimer;

/// The migration protocol between the new computer (client) and the old one (server):
/// one TCP connection per exchange, carrying one request frame and one reply frame. A
/// frame is a 4-byte big-endian length and an AES-128-GCM box (nonce ‖ ciphertext ‖ tag)
/// of a binary property list, sealed under the 16-byte migration code with the associated
/// data "Kivora.migration.v1/" and a purpose: "request" for requests, the request's nonce
/// for its reply. Everything runs on the GUI thread's event loop.
namespace kivora::MigrationLAN {

inline constexpr qint64 largestBox = 33'554'432;
inline constexpr qint64 largestRequestBox = 4'096;
inline constexpr qint64 smallestBox = 28;

inline const QString interruptedText = QStringLiteral("连接已中断，请继续迁移。");
inline const QString invalidLengthText = QStringLiteral("迁移消息长度无效。");
inline const QString tooLargeText = QStringLiteral("迁移清单超过单次传输上限。");
inline const QString invalidPortText = QStringLiteral("请输入有效端口。");

/// A failure of the connection itself (refused, reset, cancelled by its deadline), as the
/// network layer reports it.
class NetworkFailure : public KivoraError {
public:
    using KivoraError::KivoraError;
};

QByteArray seal(const QByteArray &plaintext, const QByteArray &key, const QString &purpose);
/// Throws `Crypto::CryptoError` for a box that is too short or does not open.
QByteArray open(const QByteArray &box, const QByteArray &key, const QString &purpose);
/// The purpose of the reply to a request with `nonce`.
QString replyPurpose(const QUuid &nonce);

/// Writes one frame; returns once the socket has handed every byte to the system.
QCoro::Task<> send(QByteArray box, QTcpSocket *connection);
/// Exactly `count` bytes, or `interruptedText` when the connection ends first.
QCoro::Task<QByteArray> receive(qint64 count, QTcpSocket *connection);
/// One frame's box; a length below 28 or above `limit` fails before anything more is read.
QCoro::Task<QByteArray> receiveFrame(QTcpSocket *connection, qint64 limit);

/// Arms the connection's deadline: 45 seconds after this call the connection is aborted,
/// whatever it is doing. The returned timer belongs to the connection; stop it when done.
QTimer *startConnection(QTcpSocket *connection);
/// How long a connection may live; tests shorten it.
std::chrono::milliseconds connectionDeadline();
void setConnectionDeadlineForTesting(std::chrono::milliseconds deadline);

/// The client's round trip: connects to host and port, sends `request`, returns the
/// reply's bytes or throws the reply's error as `PairingFailure`.
QCoro::Task<QByteArray> exchange(MigrationRequest request, QString host, quint16 port, QByteArray key);

/// A reply: `bytes`, or `error` (then `bytes` is empty).
QByteArray encodeResponse(const QByteArray &bytes, const std::optional<QString> &error);

} // namespace kivora::MigrationLAN
