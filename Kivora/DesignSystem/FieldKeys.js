.pragma library

// The keys of a text field of several lines that is one answer or message, not a document:
// Tab and Shift+Tab leave it as they leave any control (no tab character is typed), and
// Return hands the text on instead of starting a new line.

// Moves the keyboard from `field` to the next (Tab) or previous (Shift+Tab) control of the
// window's Tab order, for the key `event`; whether it was Tab or Shift+Tab.
function leaveOnTab(field, event) {
    const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
    const backward = event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier))
    if (!forward && !backward)
        return false
    event.accepted = true
    const next = field.nextItemInFocusChain(forward)
    if (next && next !== field)
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    return true
}

// Whether the key `event` is Return or Enter, with Shift or none (with Ctrl, Alt or Meta it
// belongs to the window's shortcuts).
function isReturn(event) {
    const returnKey = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
    return returnKey && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
}

// Whether an input method composes in `field`: its keys, Return among them, choose the letters.
function composing(field) {
    return field.inputMethodComposing || field.preeditText !== ""
}
