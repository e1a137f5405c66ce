import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An entry of a menu bar's menu that shows its action's shortcut at its trailing edge, as a
// desktop program's menus do ("学习大厅   Ctrl+1"); a screen reader hears the shortcut after
// the name.
MenuItem {
    id: control

    readonly property string shortcutText: action && action.shortcut ? String(action.shortcut) : ""

    Accessible.description: shortcutText

    contentItem: RowLayout {
        spacing: 24

        Label {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.down || control.highlighted ? control.palette.highlightedText : control.palette.text
            opacity: control.enabled ? 1 : 0.5
        }
        Label {
            visible: control.shortcutText !== ""
            text: control.shortcutText
            font: control.font
            color: control.down || control.highlighted ? control.palette.highlightedText : control.palette.text
            opacity: control.enabled ? 0.7 : 0.35
        }
    }
}
