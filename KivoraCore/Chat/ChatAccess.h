#pragma once

#include "KivoraCore/Chat/ChatDirectory.h"

#include <QJsonValue>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// The payload of a chat zone's access record "access": which computer and which parent
/// phones may use the chat of one child.
struct ChatAccess {
    QUuid family;
    QUuid child;
    /// The computer allowed to chat for the child; none while the child is being handed over.
    std::optional<QUuid> device;
    /// The assignment generation that computer must have.
    qint64 generation = 0;
    /// The household child's revision when the record was written.
    qint64 revision = 0;
    ChatDirectory directory;
    /// The cloud accounts the child's computers have used for this chat, oldest first: the
    /// only accounts besides the zone's owner whose records may speak for the child. Key
    /// "computers", left out while empty.
    QStringList computers{};

    bool operator==(const ChatAccess &) const = default;

    static ChatAccess fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
