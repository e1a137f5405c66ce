/*
 * Converts between an argument list and its wire form: the sending side uses frame, the receiving
 * side payloadSize and then parsePayload.
 */
#include "KivoraPlatform/SingleInstance/InstanceMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace kivora::InstanceMessage {

QByteArray frame(const QStringList &arguments)
{
    const QByteArray payload = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message(headerSize, Qt::Uninitialized);
    // The length counts payload bytes only: the single argument "a" gives the 5-byte payload ["a"]
    // and the header 00 00 00 05.
    qToBigEndian(quint32(payload.size()), message.data());
    return message + payload;
}

quint32 payloadSize(const QByteArray &header)
{
    return qFromBigEndian<quint32>(header.constData());
}

std::optional<QStringList> parsePayload(const QByteArray &payload)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue &value : document.array()) {
        // One element that is not a string refuses the whole message, while an empty array is
        // valid and gives an empty list.
        if (!value.isString())
            return std::nullopt;
        arguments << value.toString();
    }
    return arguments;
}

} // namespace kivora::InstanceMessage
