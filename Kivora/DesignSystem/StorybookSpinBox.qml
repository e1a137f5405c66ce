import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// A number field in the storybook style: the number, which can be typed, between a "−" and a
// "+" in a rounded box on `cardSubtle`, outlined in `cardBorder` (`brandPrimary` while it
// has the keyboard). The arrow keys step too. A screen reader hears `Accessible.name` with
// the number.
T.SpinBox {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: 132
    implicitHeight: 34
    leftPadding: down.indicator.width
    rightPadding: up.indicator.width
    editable: true
    opacity: enabled ? 1.0 : 0.5

    validator: IntValidator {
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        text: control.displayText
        font: control.font
        color: control.kivoraPalette.inkPrimary
        selectionColor: StorybookStyle.withOpacity(control.kivoraPalette.brandPrimary, 0.35)
        selectedTextColor: control.kivoraPalette.inkPrimary
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        // The box speaks for its number; named like it wherever the field is still met.
        Accessible.ignored: true
        Accessible.name: control.Accessible.name
    }

    down.indicator: StepSign {
        x: 0
        sign: "−"
        pressed: control.down.pressed
        usable: control.value > Math.min(control.from, control.to)
    }
    up.indicator: StepSign {
        x: control.width - width
        sign: "+"
        pressed: control.up.pressed
        usable: control.value < Math.max(control.from, control.to)
    }

    background: Rectangle {
        radius: 10
        color: control.kivoraPalette.cardSubtle
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.kivoraPalette.brandPrimary : control.kivoraPalette.cardBorder
    }

    component StepSign: Rectangle {
        property string sign
        property bool pressed
        property bool usable

        height: control.height
        width: 32
        radius: 10
        color: pressed ? control.kivoraPalette.cardBorder : "transparent"

        StorybookText {
            anchors.centerIn: parent
            text: parent.sign
            font.pixelSize: StorybookStyle.title3Size
            font.bold: true
            color: parent.usable ? control.kivoraPalette.inkPrimary : control.kivoraPalette.inkMuted
            Accessible.ignored: true
        }
    }
}
