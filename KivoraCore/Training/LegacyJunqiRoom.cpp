#include "KivoraCore/Training/LegacyJunqiRoom.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonEnumCase.h"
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

QString chessVariant(const Json::ObjectReader &payload)
{
    const Json::ObjectReader game(payload.object().value(QStringLiteral("_0")), payload.path().key("_0"));
    const QString variant = game.required<QString>("variant");
    if (variant != QLatin1String("xiangqi") && variant != QLatin1String("chess"))
        throw DecodingError(game.path().key("variant"), "Unknown raw value \"" + variant + "\".");
    return variant;
}

/// The game kind named by "rules" (one case per rules engine; the chess engine plays both
/// xiangqi and chess), or junqi for the older layout that keeps its Junqi game under "table".
QString gameKind(const Json::ObjectReader &json)
{
    if (!json.contains("rules")) {
        if (!json.contains("table"))
            throw DecodingError(json.path(), QStringLiteral("No value associated with key \"rules\"."));
        return QStringLiteral("junqi");
    }
    const auto kindOnly = [](const char *kind) {
        return [kind](const Json::ObjectReader &) { return QString::fromLatin1(kind); };
    };
    return Json::decodeCase<QString>(json.object().value(QStringLiteral("rules")),
                                     {{"junqi", kindOnly("junqi")},
                                      {"gomoku", kindOnly("gomoku")},
                                      {"reversi", kindOnly("reversi")},
                                      {"jungle", kindOnly("jungle")},
                                      {"chess", chessVariant},
                                      {"go", kindOnly("go")}},
                                     json.path().key("rules"));
}

StoredBoardTable decodeBoardTable(const QByteArray &data)
{
    const Json::ObjectReader json(Json::parse(data));
    return {json.required<QUuid>("id"), gameKind(json), json.required<bool>("closed")};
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
