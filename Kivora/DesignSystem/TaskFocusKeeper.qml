import QtQuick
import "TaskFocus.js" as TaskFocus

// Keeps the keyboard on the task of `area` (a window's page host): when its page changes, and
// when the control that had the keyboard inside it goes away (a step of the page replaced
// it) or is hidden or disabled, the keyboard goes where the task goes on (`TaskFocus`): the new page's
// first control, the next question's first choice, the field to type in. The keyboard stays
// where it is for a page change that `keepsFocus(item)` says the focused item asked for (the
// side column's row of the new page). When the area shows again (`shown`), it takes the
// keyboard unless a control outside has it. Moved by the keyboard, the control shows the
// focus frame; moved after a click, it takes the keys without a frame.
Item {
    id: keeper

    required property Item area
    // Whether the area has finished making its page.
    property bool ready: true
    // Whether the keyboard stays on `item` when the page changes.
    property var keepsFocus: item => false

    readonly property Item focused: keeper.Window.activeFocusItem
    // Whether the control with the keyboard was hidden or disabled where it is.
    readonly property bool focusedAside: focused !== null && (!focused.visible || !focused.enabled)
    // A wish to enter the area once it shows an entry.
    property bool pending: false
    // Where the keyboard was lost and the items around it up to the area, innermost first: a
    // step that took the control out may take some of them with it.
    property var lost: []
    // The last control that had the keyboard, while it lives.
    property Item lastFocused: null
    // Whether the wish holds only while no control outside the area has the keyboard.
    property bool onlyIfAdrift: false
    // Whether the wish gives way to `keepsFocus` (asked when the new page is there, so that
    // the control it asks about shows the new page).
    property bool keepCheck: false
    // Whether the last control with the keyboard got it from the keyboard.
    property bool byKeyboard: true
    // Whether the last control with the keyboard lay inside the area.
    property bool lastInArea: false
    // While the keeper itself moves the keyboard.
    property bool moving: false

    // The page of the area changed: its new page takes the keyboard once made.
    function pageChanged() {
        keeper.enterLater(keeper.area)
        keeper.keepCheck = true
    }

    // The area shows again (another screen of the window covered it): it takes the keyboard
    // unless a control has it.
    function shown() {
        keeper.enterLater(keeper.area)
        keeper.onlyIfAdrift = true
    }

    function enterLater(from) {
        const around = []
        for (let item = from; item; item = item.parent) {
            around.push(item)
            if (item === keeper.area)
                break
        }
        keeper.lost = around
        keeper.pending = true
        keeper.onlyIfAdrift = false
        keeper.keepCheck = false
        retry.attempts = 0
        Qt.callLater(keeper.enter)
    }

    function enter() {
        if (!keeper.pending || !keeper.ready)
            return
        const now = keeper.focused
        const outside = now && !keeper.fellBack(now) && !TaskFocus.holds(keeper.area, now)
        const kept = keeper.keepCheck && outside && keeper.keepsFocus(now)
        const held = now && !keeper.fellBack(now) && TaskFocus.takesKeys(now)
        if (kept || (keeper.onlyIfAdrift && held)) {
            keeper.pending = false
            return
        }
        const from = keeper.lost.find(item => item && TaskFocus.holds(keeper.area, item)) ?? keeper.area
        const entry = TaskFocus.entryAround(from, keeper.area)
        if (!entry) {
            // A page made a little at a time shows its controls a few frames later.
            retry.restart()
            return
        }
        keeper.pending = false
        keeper.lost = []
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
            // From the control that lost the keyboard when it is still there (disabled, say):
            // the task goes on beside it. A control taken out of the page is no guide.
            const last = keeper.lastFocused
            if (last && TaskFocus.holds(keeper.area, last))
                keeper.enterLater(last)
            else if (item && item !== keeper.Window.contentItem)
                keeper.enterLater(item)
            else if (keeper.lastInArea)
                keeper.enterLater(keeper.area)
            return
        }
        keeper.pending = false
        if (!keeper.moving)
            keeper.byKeyboard = keeper.fromKeyboard(item)
        keeper.lastFocused = item
        keeper.lastInArea = TaskFocus.holds(keeper.area, item)
    }
    onFocusedAsideChanged: {
        if (keeper.focusedAside && TaskFocus.holds(keeper.area, keeper.focused))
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
