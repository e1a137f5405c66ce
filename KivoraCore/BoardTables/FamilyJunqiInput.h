#pragma once

#include "junqi-rules/Command.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// A parent's latest input for one family table, as their phone writes it: without a
/// command a request to take the guest seat, with one a move for the board (its "id" comes
/// back as the table's receipt, its "version" is the table version the parent saw).
struct FamilyJunqiInput {
    QUuid room;
    /// The sender's cloud user record name.
    QString player;
    std::optional<Command> command;

    bool operator==(const FamilyJunqiInput &) const = default;

    /// The command's request id; absent without a command or without an id.
    std::optional<QString> commandID() const;

    /// Throws DecodingError without "room" or "player", or for a malformed command.
    static FamilyJunqiInput fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace kivora
