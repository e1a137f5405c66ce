#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace kivora {

struct JunqiRoom;

/// What one accepted command changed in a stored table's JSON, so that a move writes what it
/// adds instead of the whole game again: a list of steps, each at a path of object keys,
/// that sets a value ({"p": [...], "s": value}), removes a key ({"p": [...], "r": true}) or
/// appends items to an array ({"p": [...], "a": [...]}); the moves of a game only grow, so a
/// move is one appended item and a few set values.
namespace BoardRoomChange {

/// The steps that make `after` from `before`.
QJsonArray between(const QJsonObject &before, const QJsonObject &after);
/// The same steps between the JSON of two states of one table, without encoding the whole
/// game: the game's move list is compared as records, and only the moves it gained are
/// encoded (the list again when it did not only grow), so a move costs what it adds.
QJsonArray between(JunqiRoom before, JunqiRoom after);
/// `base` with `steps` applied. The steps are read from the child's file, so a step that does
/// not fit (an unknown form, a path deeper than a table's JSON, a missing array) throws
/// DecodingError.
QJsonObject applied(QJsonObject base, const QJsonArray &steps);

} // namespace BoardRoomChange

} // namespace kivora
