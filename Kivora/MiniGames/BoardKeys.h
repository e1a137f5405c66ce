#pragma once

#include <Qt>

#include <optional>

namespace kivora {

/// The four directions of the board keys, in the order up, down, left, right.
enum class BoardKeyDirection { up, down, left, right };

namespace BoardKeys {

/// Whether a key press is left to other handlers: Ctrl, Alt or the Super/Meta key held
/// (Shift does not matter).
inline bool isCommandChord(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

/// The direction of an arrow key, or of W, A, S, D (either case, also with Shift).
inline std::optional<BoardKeyDirection> direction(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_W:
        return BoardKeyDirection::up;
    case Qt::Key_Down:
    case Qt::Key_S:
        return BoardKeyDirection::down;
    case Qt::Key_Left:
    case Qt::Key_A:
        return BoardKeyDirection::left;
    case Qt::Key_Right:
    case Qt::Key_D:
        return BoardKeyDirection::right;
    default:
        return std::nullopt;
    }
}

} // namespace BoardKeys

} // namespace kivora
