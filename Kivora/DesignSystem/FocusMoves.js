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
