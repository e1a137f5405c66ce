import QtQuick
import "TaskFocus.js" as TaskFocus

// Keeps the keyboard on the task of `area` (a window's page host): when its page changes, and
// when the control that had the keyboard inside it goes away (a step of the page replaced
// it) or is hidden, the keyboard goes where the task goes on (`TaskFocus`): the new page's
// first control, the next question's first choice, the field to type in. The keyboard stays
// where it is for a page change that `keepsFocus(item)` says the focused item asked for (the
// side column's row of the new page). Moved by the keyboard, the control shows the focus
// frame; moved after a click, it takes the keys without a frame.
Item {
    id: keeper

    required property Item area
    // Whether the area has finished making its page.
    property bool ready: true
    // Whether the keyboard stays on `item` when the page changes.
    property var keepsFocus: item => false

    readonly property Item focused: keeper.Window.activeFocusItem
    readonly property bool focusedHidden: focused !== null && !focused.visible
    // A wish to enter the area once it shows an entry.
    property bool pending: false
    property Item lost: null
    // Whether the last control with the keyboard got it from the keyboard.
    property bool byKeyboard: true
    // Whether the last control with the keyboard lay inside the area.
    property bool lastInArea: false
    // While the keeper itself moves the keyboard.
    property bool moving: false

    // The page of the area changed: its new page takes the keyboard once made.
    function pageChanged() {
        const item = keeper.focused
        if (item && !TaskFocus.holds(keeper.area, item) && keeper.keepsFocus(item))
            return
        keeper.enterLater(keeper.area)
    }

    function enterLater(from) {
        keeper.lost = from
        keeper.pending = true
        retry.attempts = 0
        Qt.callLater(keeper.enter)
    }

    function enter() {
        if (!keeper.pending || !keeper.ready)
            return
        const from = keeper.lost && TaskFocus.holds(keeper.area, keeper.lost) ? keeper.lost : keeper.area
        const entry = TaskFocus.entryAround(from, keeper.area)
        if (!entry) {
            // A page made a little at a time shows its controls a few frames later.
            retry.restart()
            return
        }
        keeper.pending = false
        keeper.lost = null
        keeper.moving = true
        entry.forceActiveFocus(keeper.byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        keeper.moving = false
    }

    // Whether the keyboard fell back from a control of the area to a scope around it (a
    // Loader whose item went, or the window itself).
    function fellBack(item) {
        if (!item || item === keeper.Window.contentItem)
            return true
        return TaskFocus.holds(keeper.area, item) && TaskFocus.isLoader(item)
    }

    // A plain item of the Tab order (a card) takes the keyboard from the keyboard only.
    function fromKeyboard(item) {
        return item.focusReason === undefined || item.focusReason !== Qt.MouseFocusReason
    }

    onFocusedChanged: {
        const item = keeper.focused
        if (keeper.fellBack(item)) {
            if (item && item !== keeper.Window.contentItem)
                keeper.enterLater(item)
            else if (keeper.lastInArea)
                keeper.enterLater(keeper.area)
            return
        }
        keeper.pending = false
        if (!keeper.moving)
            keeper.byKeyboard = keeper.fromKeyboard(item)
        keeper.lastInArea = TaskFocus.holds(keeper.area, item)
    }
    onFocusedHiddenChanged: {
        if (keeper.focusedHidden && TaskFocus.holds(keeper.area, keeper.focused))
            keeper.enterLater(keeper.focused)
    }
    onReadyChanged: keeper.enter()

    Timer {
        id: retry
        property int attempts: 0
        interval: 50
        onTriggered: {
            if (++attempts < 60)
                keeper.enter()
            else
                keeper.pending = false
        }
    }
}
