#include "KivoraCore/Training/LegacyJunqiRoom.h"

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/WalletEventID.h"

#include <QUuid>

namespace kivora {

namespace {

/// What the move needs to know of a stored board table.
struct StoredBoardTable {
    QUuid id;
    /// The game kind's raw value ("junqi", "gomoku", ... "go").
    QString kind;
    bool closed = false;
};

StoredBoardTable decodeBoardTable(const QByteArray &data)
{
    const Json::ObjectReader json(Json::parse(data));
    return {json.required<QUuid>("id"), JunqiRoom::kindOf(json.object()).rawValue(), json.required<bool>("closed")};
}

} // namespace

void migrateLegacyJunqiRoom(Database &database)
{
    database.execute(QStringLiteral("CREATE TABLE boardRoom (id TEXT PRIMARY KEY, kind TEXT NOT NULL UNIQUE, "
                                    "data BLOB NOT NULL)"));
    if (const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT data FROM junqiRoom"))) {
        const QByteArray data = row->blob(0);
        const StoredBoardTable table = decodeBoardTable(data);
        if (!table.closed) {
            database.execute(QStringLiteral("INSERT INTO boardRoom (id,kind,data) VALUES (?,?,?)\n"
                                            "ON CONFLICT(id) DO UPDATE SET data=excluded.data"),
                             {WalletEventID::uuidText(table.id), table.kind, data});
        }
    }
    database.execute(QStringLiteral("DROP TABLE junqiRoom"));
}

} // namespace kivora
