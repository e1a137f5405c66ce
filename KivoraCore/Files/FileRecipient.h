#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// A child's computer as the receiver of the child's study files, with the 32-byte key of
/// the local-network transfer that the parents' phone and that computer share.
struct FileRecipient {
    QUuid family;
    QUuid child;
    QString name;
    /// The installation of the computer the child is assigned to; none while the child is
    /// being handed over or has no computer.
    std::optional<QUuid> device;
    qint64 generation = 0;
    QByteArray secret;
    /// The owner name of the child's file zone, as the zone ID carries it.
    QString owner;

    static FileRecipient fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const FileRecipient &) const = default;
};

} // namespace kivora
