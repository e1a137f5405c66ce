import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// A link-styled button: its text in `color`, underlined under the pointer.
T.AbstractButton {
    id: control

    property color color: EnvironmentValues.kivoraPalette.brandPrimary

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 4
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: StorybookText {
        id: label
        text: control.text
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize
        font.bold: control.font.bold
        font.underline: control.hovered
        color: control.color
        opacity: control.pressed ? 0.7 : 1
        verticalAlignment: Text.AlignVCenter
    }
}
