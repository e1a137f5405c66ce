import QtQuick
import QtQuick.Controls

// A window's menu bar that opens by keyboard as a desktop program's does: F10 opens the
// first menu, Alt with a menu's letter (`letters`, one per menu in the bar's order) opens
// that menu. Inside a menu Up and Down move between its entries, Left and Right on to the
// neighbouring menus, Return triggers an entry and Escape closes the menu; the keyboard then
// goes back where it was. A screen reader hears a menu's key after its name ("Alt+K").
MenuBar {
    id: bar

    // The letter of each menu, in the bar's order ("K" for a menu "Kivora").
    property var letters: []
    // What had the keyboard before a key opened a menu; it gets it back when the menus close.
    property Item returnTo: null

    function keyOf(index) {
        return index >= 0 && index < letters.length ? "Alt+" + letters[index] : ""
    }

    // The menu at `index` opens as a click on its title opens it; an open one closes.
    function toggleMenu(index) {
        const title = bar.itemAt(index)
        if (!title || !title.visible || !title.enabled || !title.menu)
            return
        if (title.menu.visible) {
            title.menu.dismiss()
            return
        }
        if (bar.openMenuIndex() < 0)
            bar.returnTo = bar.Window.activeFocusItem
        title.triggered()
    }

    // Once no menu shows any more (a move to the next menu closes one and opens the other).
    function giveBackTheKeyboard() {
        if (bar.openMenuIndex() >= 0 || !bar.returnTo)
            return
        const item = bar.returnTo
        bar.returnTo = null
        item.forceActiveFocus()
    }

    // The menu that shows, -1 for none.
    function openMenuIndex() {
        for (let index = 0; index < bar.count; ++index) {
            const title = bar.itemAt(index)
            if (title && title.menu && title.menu.visible)
                return index
        }
        return -1
    }

    // Where a menu's title stands in the bar, -1 for none.
    function indexOfTitle(title) {
        for (let index = 0; index < bar.count; ++index) {
            if (bar.itemAt(index) === title)
                return index
        }
        return -1
    }

    delegate: MenuBarItem {
        id: menuTitle
        Accessible.description: bar.keyOf(bar.indexOfTitle(menuTitle))

        Connections {
            target: menuTitle.menu
            function onClosed() { Qt.callLater(bar.giveBackTheKeyboard) }
        }
    }

    Shortcut {
        sequence: "F10"
        onActivated: {
            const open = bar.openMenuIndex()
            bar.toggleMenu(open >= 0 ? open : 0)
        }
    }
    Instantiator {
        model: bar.letters

        Shortcut {
            required property int index
            required property string modelData
            sequence: "Alt+" + modelData
            onActivated: bar.toggleMenu(index)
        }
    }
}
