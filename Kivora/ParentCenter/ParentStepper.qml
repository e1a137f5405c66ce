import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// A stepper of the parent's editors: its label with the current value on the left, and a
// "−" and a "+" button that change the value by one and stop at the ends of the range.
// There is no way to type a number. The buttons are named after `name` for the screen
// reader ("<name> 减少", "<name> 增加"); the arrow keys step too while a button has focus.
RowLayout {
    id: root

    /// The label as shown, with the value in it.
    property string label
    /// The field's name without the value.
    property string name
    property int value
    property int from: 0
    property int to: 100
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    /// Asked with the new value; the owner writes it back into `value`.
    signal stepped(int value)

    spacing: 8

    function step(by) {
        const next = Math.max(root.from, Math.min(root.to, root.value + by))
        if (next !== root.value)
            root.stepped(next)
    }

    StorybookText {
        Layout.fillWidth: true
        text: root.label
        color: root.kivoraPalette.inkPrimary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StorybookSecondaryButton {
        text: "−"
        enabled: root.enabled && root.value > root.from
        Accessible.name: root.name + " 减少"
        onClicked: root.step(-1)
        Keys.onUpPressed: root.step(1)
        Keys.onDownPressed: root.step(-1)
    }
    StorybookSecondaryButton {
        text: "+"
        enabled: root.enabled && root.value < root.to
        Accessible.name: root.name + " 增加"
        onClicked: root.step(1)
        Keys.onUpPressed: root.step(1)
        Keys.onDownPressed: root.step(-1)
    }
}
