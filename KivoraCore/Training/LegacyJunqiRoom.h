#pragma once

namespace kivora {

class Database;

/// The body of the migration "independent-board-tables": creates boardRoom, moves the one
/// board table of the old single-table layout (junqiRoom) into it unless that table was
/// closed, and drops junqiRoom. The stored JSON moves byte for byte; only the table's id,
/// game kind and closed flag are read from it. Throws DecodingError for a stored table that
/// does not decode, and database errors.
void migrateLegacyJunqiRoom(Database &database);

} // namespace kivora
