#pragma once

#include "KivoraCore/Puzzles/HuarongPiece.h"

namespace kivora {

/// What the child asks of a Huarong game; never stored.
struct HuarongAction {
    enum class Kind { slide, undo, restart };

    Kind kind = Kind::undo;
    HuarongPiece piece = HuarongPiece::caoCao;
    HuarongDirection direction = HuarongDirection::up;
    /// The most cells to slide.
    int cells = 0;

    static HuarongAction slide(HuarongPiece piece, HuarongDirection direction, int cells)
    {
        return {Kind::slide, piece, direction, cells};
    }
    static HuarongAction undo() { return {Kind::undo, HuarongPiece::caoCao, HuarongDirection::up, 0}; }
    static HuarongAction restart() { return {Kind::restart, HuarongPiece::caoCao, HuarongDirection::up, 0}; }
};

} // namespace kivora
