#pragma once

#include "KivoraCore/Puzzles/FruitCode.h"
#include "KivoraCore/Puzzles/MirrorPuzzle.h"
#include "KivoraCore/Puzzles/NonogramPuzzle.h"
#include "KivoraCore/Puzzles/SeatingPuzzle.h"

#include <QJsonValue>

#include <variant>

namespace kivora {

/// The puzzle of a logic round, one alternative per kind in the order of LogicGameKind.
/// JSON: {"<kind>": {"_0": puzzle}}.
struct LogicPuzzleState {
    std::variant<SeatingPuzzle, MirrorPuzzle, FruitCode, NonogramPuzzle> puzzle;

    static LogicPuzzleState fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LogicPuzzleState &) const = default;
};

} // namespace kivora
