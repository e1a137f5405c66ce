import QtQuick
import QtQuick.Controls
import Kivora.Navigation

// The history commands: "后退" on Ctrl+[ and "前进" on Ctrl+], and the "前往" menu that
// lists them for a menu bar (a window may list more commands after them). They act on the navigation of the focused window and are off
// while that window publishes none. Place one in each window that can show history
// controls; its keys work while that window has focus.
Item {
    id: root

    readonly property HistoryNavigation navigation: FocusedHistoryNavigation.navigation
    readonly property alias backAction: backAction
    readonly property alias forwardAction: forwardAction
    readonly property alias menu: menu

    Action {
        id: backAction
        text: "后退"
        shortcut: "Ctrl+["
        enabled: root.navigation !== null && root.navigation.canGoBack
        onTriggered: root.navigation.back()
    }

    Action {
        id: forwardAction
        text: "前进"
        shortcut: "Ctrl+]"
        enabled: root.navigation !== null && root.navigation.canGoForward
        onTriggered: root.navigation.forward()
    }

    Menu {
        id: menu
        title: "前往"
        // A menu of the menu bar: the desktop's font, whatever font its window reads in.
        font: Qt.application.font
        ShortcutMenuItem { action: backAction }
        ShortcutMenuItem { action: forwardAction }
    }
}
