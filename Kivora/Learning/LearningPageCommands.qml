import QtQuick
import QtQuick.Controls
import Kivora.Navigation
import Kivora.Practice
import Kivora.Learning

// The pages of the learning window as commands of a menu bar's menu, in the side column's
// order after the menu's own entries and a separator, each with a shortcut of the number
// row: Ctrl+1 … Ctrl+9, Ctrl+0, Ctrl+- and Ctrl+=. A typing round leaves keys with Ctrl to
// the window, and no field of the program takes them. A command opens its page as a click
// on its row does. Without a shown learning window the menu lists no pages.
Item {
    id: root

    // The learning window shown in the menu's window; null for none.
    property TrainingViewState viewState: null
    property Menu menu: null

    readonly property var shortcuts: ["Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7",
                                      "Ctrl+8", "Ctrl+9", "Ctrl+0", "Ctrl+-", "Ctrl+="]

    MenuSeparator {
        id: separator
        visible: pages.count > 0
        height: visible ? implicitHeight : 0
    }

    // Where the separator before the pages stands in the menu, after the menu's own entries;
    // it is added with the first page.
    function separatorIndex() {
        for (let index = 0; index < root.menu.count; ++index) {
            if (root.menu.itemAt(index) === separator)
                return index
        }
        root.menu.addItem(separator)
        return root.menu.count - 1
    }

    Instantiator {
        id: pages
        // The side column's own rows: a change of a badge keeps the commands.
        model: root.viewState ? root.viewState.sidebarPages : null

        ShortcutMenuItem {
            id: command
            required property int index
            required property int page
            required property string title
            objectName: "pageCommand_" + index
            action: Action {
                text: command.title
                shortcut: command.index < root.shortcuts.length ? root.shortcuts[command.index] : ""
                onTriggered: if (root.viewState) root.viewState.openPage(command.page)
            }
        }

        onObjectAdded: (index, object) => {
            if (root.menu)
                root.menu.insertItem(root.separatorIndex() + 1 + index, object)
        }
        onObjectRemoved: (index, object) => {
            if (root.menu)
                root.menu.removeItem(object)
        }
    }
}
