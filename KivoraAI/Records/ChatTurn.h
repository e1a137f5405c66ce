#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

namespace kivora {

/// One message of a conversation: the child's ("user") or the service's ("assistant").
struct ChatTurn {
    QUuid id = QUuid::createUuid();
    QString role;
    QString text;
    /// Prepared JPEG pictures, in the order attached; empty for replies.
    QList<QByteArray> images;

    static ChatTurn fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ChatTurn &) const = default;
};

} // namespace kivora
