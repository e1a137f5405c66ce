#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One family table as this computer publishes it for the parents' phones: what the guest
/// seat's player needs to see the table, answer its invitation and learn the fate of their
/// last command.
struct FamilyJunqiState {
    /// Absent means junqi (records written before the other games).
    std::optional<BoardGameKind> gameKind;
    JunqiBinding binding;
    QUuid room;
    qint64 version = 0;
    bool closed = false;
    /// The parent in the guest seat (their cloud user record name); absent while the
    /// invitation is open.
    std::optional<QString> opponent;
    /// The guest seat's page state, present only while the table is seated and open.
    std::optional<QString> board;
    std::optional<JunqiReceipt> receipt;
    /// When this computer built the state; a reader on the parents' side replaces it by the
    /// record's modification time.
    Date observedAt;

    bool operator==(const FamilyJunqiState &) const = default;

    /// The state of `room` now, under `binding`. Throws the page state's GameError.
    static FamilyJunqiState of(const JunqiRoom &room, const JunqiBinding &binding);

    BoardGameKind kind() const { return gameKind.value_or(BoardGameKind::junqi); }
    /// An open invitation: the table is open and nobody sits in the guest seat.
    bool awaitsOpponent() const { return !closed && !opponent; }

    /// Throws DecodingError without "binding", "room", "version", "closed" or "observedAt",
    /// for a member of the wrong type or a "gameKind" outside the seven games.
    static FamilyJunqiState fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace kivora
