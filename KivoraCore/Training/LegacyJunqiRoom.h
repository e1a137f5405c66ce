#pragma once

namespace kivora {

class Database;

/// The body of the migration "independent-board-tables": creates boardRoom, moves the one
/// board table of the old single-table layout (junqiRoom) into it unless that table was
/// closed, and drops junqiRoom. The table is stored in the current layout. Throws
/// DecodingError or GameError for a stored table that does not decode, and database errors.
void migrateLegacyJunqiRoom(Database &database);

} // namespace kivora
