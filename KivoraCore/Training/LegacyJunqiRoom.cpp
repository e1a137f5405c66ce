/*
 * Moves a stored table by decoding its old JSON and writing it through BoardRoomStore, into the
 * boardRoom table that must be created first.
 */
#include "KivoraCore/Training/LegacyJunqiRoom.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Training/BoardRoomStore.h"

namespace kivora {

void migrateLegacyJunqiRoom(Database &database)
{
    database.execute(QStringLiteral("CREATE TABLE boardRoom (id TEXT PRIMARY KEY, kind TEXT NOT NULL UNIQUE, "
                                    "data BLOB NOT NULL)"));
    if (const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT data FROM junqiRoom"))) {
        const JunqiRoom room = JunqiRoom::fromJson(Json::parse(row->blob(0)));
        if (!room.closed)
            BoardRoomStore::writeBoardRoomRow(room, database);
    }
    // Reached only once the old row was decoded; a failure above throws before anything is
    // dropped.
    database.execute(QStringLiteral("DROP TABLE junqiRoom"));
}

} // namespace kivora
