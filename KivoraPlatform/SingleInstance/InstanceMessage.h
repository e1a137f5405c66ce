#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace kivora::InstanceMessage {

/// What a second start tells the running instance: its arguments, as a 4-byte
/// big-endian payload length followed by the payload, a JSON array of strings in UTF-8.
/// The running instance answers a message it took with one acknowledgement byte.

constexpr int headerSize = 4;
/// Larger payloads are refused unread: a few links fit many times over.
constexpr quint32 maximumPayloadSize = 64 * 1024;
constexpr char acknowledgement = '\x06';

/// The whole message (header and payload) carrying `arguments`.
QByteArray frame(const QStringList &arguments);

/// The payload length announced by the first `headerSize` bytes of `header`.
quint32 payloadSize(const QByteArray &header);

/// The arguments in `payload`; std::nullopt unless it is a JSON array of strings.
std::optional<QStringList> parsePayload(const QByteArray &payload);

} // namespace kivora::InstanceMessage
