#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"

#include <QString>

namespace kivora {

/// One archived board game: what the archive list shows of it and the board at its end.
struct JunqiArchive {
    /// The game's own id.
    QString id;
    /// One line: day, computer level, moves and result.
    QString label;
    /// The host seat's page state at the end of the game.
    QString board;
    BoardGameKind kind = BoardGameKind::junqi;

    bool operator==(const JunqiArchive &) const = default;
};

} // namespace kivora
