/*
 * Builds the published state of a table from its room and converts it to and from JSON. of takes a
 * snapshot, and the JSON pair carries it between devices with the same keys on both sides. The
 * game kind gets special care, because older records lack it.
 */
#include "KivoraCore/BoardTables/FamilyJunqiState.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

namespace {

// Keeps a missing kind empty instead of filling in junqi, so the state can be written back without
// the key. An unknown word throws, so another game is never taken for junqi.
std::optional<BoardGameKind> familyGameKindOf(const Json::ObjectReader &json)
{
    const std::optional<QString> raw = json.optional<QString>("gameKind");
    if (!raw)
        return std::nullopt;
    for (const BoardGameKind kind : BoardGameKind::allCases()) {
        if (kind.rawValue() == *raw)
            return kind;
    }
    throw DecodingError(json.path().key("gameKind"), QStringLiteral("Unknown game kind \"%1\".").arg(*raw));
}

} // namespace

FamilyJunqiState FamilyJunqiState::of(const JunqiRoom &room, const JunqiBinding &binding)
{
    FamilyJunqiState state;
    state.gameKind = room.kind();
    state.binding = binding;
    state.room = room.id;
    state.version = room.version;
    state.closed = room.closed;
    state.opponent = room.opponent;
    state.receipt = room.receipt;
    // The page is built for the guest seat, hence true. An open invitation or a closed table
    // carries no board.
    if (room.opponent && !room.closed)
        state.board = room.pageState(true);
    state.observedAt = Date::now();
    return state;
}

FamilyJunqiState FamilyJunqiState::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    FamilyJunqiState state;
    state.gameKind = familyGameKindOf(json);
    state.binding = json.required<JunqiBinding>("binding");
    state.room = json.required<QUuid>("room");
    state.version = json.required<qint64>("version");
    state.closed = json.required<bool>("closed");
    state.opponent = json.optional<QString>("opponent");
    state.board = json.optional<QString>("board");
    state.receipt = json.optional<JunqiReceipt>("receipt");
    state.observedAt = json.required<Date>("observedAt");
    return state;
}

QJsonObject FamilyJunqiState::toJson() const
{
    Json::ObjectWriter json;
    // A state read without a kind is written without one, while a state made by of has it set.
    if (gameKind)
        json.set("gameKind", gameKind->rawValue());
    json.set("binding", binding)
        .set("room", room)
        .set("version", version)
        .set("closed", closed)
        .setOptional("opponent", opponent)
        .setOptional("board", board)
        .setOptional("receipt", receipt);
    return json.set("observedAt", observedAt).object();
}

} // namespace kivora
