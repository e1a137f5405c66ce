#include "KivoraCore/BoardTables/JunqiRoom.h"

#include "KivoraCore/BoardGames/ChessGame.h"
#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/BoardGames/GomokuGame.h"
#include "KivoraCore/BoardGames/JungleGame.h"
#include "KivoraCore/BoardGames/ReversiGame.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Household/HouseholdChild.h"
#include "junqi-rules/JunqiTable.h"

#include <QJsonDocument>

namespace kivora {

namespace {

BoardGameKind chessKindOf(const Json::ObjectReader &payload)
{
    const Json::ObjectReader game(payload.object().value(QStringLiteral("_0")), payload.path().key("_0"));
    return game.required<ChessVariant>("variant") == ChessVariant::xiangqi ? BoardGameKind::xiangqi
                                                                          : BoardGameKind::chess;
}

QJsonValue junqiTableJson(const JunqiRules::Table &table)
{
    const std::string text = table.toJson().text();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

/// The "rules" member holding a new game of `kind`.
QJsonObject newRules(BoardGameKind kind, GoBoardSize goSize)
{
    const auto rulesCase = [](const char *name, const QJsonValue &game) {
        return QJsonObject{{QString::fromLatin1(name), QJsonObject{{QStringLiteral("_0"), game}}}};
    };
    switch (kind.value()) {
    case BoardGameKind::junqi:
        return rulesCase("junqi", junqiTableJson(JunqiRules::Table::create()));
    case BoardGameKind::gomoku:
        return rulesCase("gomoku", GomokuGame::create().toJson());
    case BoardGameKind::reversi:
        return rulesCase("reversi", ReversiGame::create().toJson());
    case BoardGameKind::jungle:
        return rulesCase("jungle", JungleGame::create().toJson());
    case BoardGameKind::xiangqi:
        return rulesCase("chess", ChessGame::create(ChessVariant::xiangqi).toJson());
    case BoardGameKind::chess:
        return rulesCase("chess", ChessGame::create(ChessVariant::chess).toJson());
    case BoardGameKind::go:
        return rulesCase("go", GoGame::create(goSize).toJson());
    }
    Q_UNREACHABLE();
}

} // namespace

std::optional<JunqiBinding> JunqiBinding::of(const QUuid &family, const HouseholdChild &child)
{
    if (!child.device || child.destination)
        return std::nullopt;
    return JunqiBinding{family, child.id, *child.device, child.generation};
}

JunqiBinding JunqiBinding::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("family"), json.required<QUuid>("child"), json.required<QUuid>("device"),
            json.required<qint64>("generation")};
}

QJsonValue JunqiBinding::toJson() const
{
    return Json::ObjectWriter()
        .set("family", family)
        .set("child", child)
        .set("device", device)
        .set("generation", generation)
        .object();
}

JunqiRoom JunqiRoom::create(BoardGameKind kind, JunqiMode mode, const std::optional<JunqiBinding> &binding,
                            GoBoardSize goSize)
{
    JunqiRoom room;
    room.id = QUuid::createUuid();
    room.mode = mode;
    room.binding = binding;
    room.invitation = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    room.kind = kind;
    room.stored = Json::ObjectWriter()
                      .set("id", room.id)
                      .set("mode", mode)
                      .setOptional("binding", binding)
                      .set("invitation", room.invitation)
                      .set("closed", false)
                      .set("version", qint64(0))
                      .object();
    room.stored.insert(QStringLiteral("rules"), newRules(kind, goSize));
    return room;
}

BoardGameKind JunqiRoom::kindOf(const QJsonObject &object)
{
    const Json::ObjectReader json(object);
    if (!json.contains("rules")) {
        if (!json.contains("table"))
            throw DecodingError(json.path(), QStringLiteral("No value associated with key \"rules\"."));
        return BoardGameKind::junqi;
    }
    const auto kindOnly = [](BoardGameKind::Case kind) {
        return [kind](const Json::ObjectReader &) { return BoardGameKind(kind); };
    };
    return Json::decodeCase<BoardGameKind>(object.value(QStringLiteral("rules")),
                                           {{"junqi", kindOnly(BoardGameKind::junqi)},
                                            {"gomoku", kindOnly(BoardGameKind::gomoku)},
                                            {"reversi", kindOnly(BoardGameKind::reversi)},
                                            {"jungle", kindOnly(BoardGameKind::jungle)},
                                            {"chess", chessKindOf},
                                            {"go", kindOnly(BoardGameKind::go)}},
                                           json.path().key("rules"));
}

JunqiRoom JunqiRoom::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    JunqiRoom room;
    room.id = json.required<QUuid>("id");
    room.invitation = json.required<QString>("invitation");
    room.mode = json.required<JunqiMode>("mode");
    room.binding = json.optional<JunqiBinding>("binding");
    room.closed = json.required<bool>("closed");
    room.kind = kindOf(json.object());
    if (json.contains("rules")) {
        room.version = json.required<qint64>("version");
    } else {
        // The older layout counts its changes in the Junqi table itself.
        const Json::ObjectReader table(json.object().value(QStringLiteral("table")), json.path().key("table"));
        room.version = table.required<qint64>("version");
    }
    room.stored = json.object();
    return room;
}

} // namespace kivora
