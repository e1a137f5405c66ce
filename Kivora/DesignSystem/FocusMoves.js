.pragma library

// Moves the keyboard focus from `item` to the next (or, not `forward`, the previous) item of
// the window's Tab order for which `isPeer` holds, as a list's arrow keys do: a row to the
// next row. Stays when the Tab order leaves the peers there (the first or last row).
// Whether the focus moved.
function moveToPeer(item, forward, isPeer) {
    const next = item.nextItemInFocusChain(forward)
    if (!next || next === item || !isPeer(next))
        return false
    next.forceActiveFocus(Qt.TabFocusReason)
    return true
}

// Whether the key `event` presses the control that has the keyboard, as on a button: Return,
// Enter or Space without Ctrl, Alt or Meta. For items that act as buttons without being one
// (a card with a tap handler).
function activates(event) {
    const pressKey = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
    return pressKey && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
}
