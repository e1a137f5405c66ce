import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kivora.DesignSystem

// One history button: a chevron in `tint` on a rounded fill of the same colour, faint at
// rest, stronger under the pointer and when pressed, almost gone when disabled. A click
// never takes the keyboard focus, so it leaves the page's key capture alone; Tab reaches it.
T.Button {
    id: control

    property string symbol
    property color tint: "black"
    property string helpText
    property bool reduceMotion: EnvironmentValues.reduceMotion

    readonly property real fillOpacity: !enabled ? 0.04 : pressed ? 0.24 : hovered ? 0.17 : 0.10

    implicitWidth: 40
    implicitHeight: 34
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    scale: pressed && !reduceMotion ? 0.94 : 1.0

    StorybookToolTip {
        visible: control.hovered && control.helpText !== ""
        text: control.helpText
        delay: 600
    }
    Accessible.role: Accessible.Button
    Accessible.description: helpText

    contentItem: SymbolIcon {
        name: control.symbol
        size: 19
        color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, control.tint.a * (control.enabled ? 1.0 : 0.3))
    }

    background: Rectangle {
        objectName: "historyButtonFill"
        radius: 10
        color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, control.tint.a * control.fillOpacity)
    }
}
