#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "junqi-rules/GameError.h"

namespace kivora {

namespace {

void saveBoardRoomRow(const JunqiRoom &room, Database &database)
{
    database.execute(QStringLiteral("INSERT INTO boardRoom (id,kind,data) VALUES (?,?,?)\n"
                                    "ON CONFLICT(id) DO UPDATE SET data=excluded.data"),
                     {WalletEventID::uuidText(room.id), room.kind.rawValue(), Json::serialize(room.toJson())});
}

} // namespace

QList<JunqiRoom> BoardRoomStore::boardRooms(TrainingStore &store)
{
    return store.read([](Database &database) {
        QList<JunqiRoom> rooms;
        for (const Row &row : database.fetchAll(QStringLiteral("SELECT data FROM boardRoom ORDER BY rowid")))
            rooms.append(JunqiRoom::fromJson(Json::parse(row.blob(0))));
        return rooms;
    });
}

JunqiRoom BoardRoomStore::openFamilyBoardRoom(TrainingStore &store, BoardGameKind kind,
                                              const std::optional<JunqiBinding> &binding, GoBoardSize goSize)
{
    return store.write([&](Database &database) {
        if (database.fetchScalar<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM boardRoom WHERE kind=?)"),
                                         {kind.rawValue()}) != 0)
            throw GameError((kind.title() + QStringLiteral("棋桌已打开。")).toStdString());
        if (!binding)
            throw GameError(QStringLiteral("请先在家长管理中配对这台电脑。").toStdString());
        const JunqiRoom room = JunqiRoom::create(kind, JunqiMode::family, binding, goSize);
        saveBoardRoomRow(room, database);
        return room;
    });
}

} // namespace kivora
