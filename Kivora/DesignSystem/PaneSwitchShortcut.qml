import QtQuick

// F6 and Ctrl+Tab (with Shift as well: there are two panes) move the keyboard between a
// window's side column and its page, as in a desktop program with a sidebar: from the side
// column to the first control of the page's Tab order, from anywhere else to the side
// column's entry for the shown page.
Shortcut {
    id: shortcut

    required property Item column
    required property Item pageArea
    // The side column's control that takes the keyboard (the shown page's row); null for none.
    property var columnEntry: () => null

    // Whether `item` lies inside `area`.
    function holds(area, item) {
        for (let inside = item; inside; inside = inside.parent) {
            if (inside === area)
                return true
        }
        return false
    }
    function firstOfPage() {
        const first = shortcut.pageArea.nextItemInFocusChain(true)
        return first && shortcut.holds(shortcut.pageArea, first) ? first : null
    }

    sequences: ["F6", "Shift+F6", "Ctrl+Tab", "Ctrl+Shift+Tab"]
    onActivated: {
        const focused = shortcut.column.Window.activeFocusItem
        const inSideColumn = focused && shortcut.holds(shortcut.column, focused)
        const target = inSideColumn ? shortcut.firstOfPage() : shortcut.columnEntry()
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
}
