import QtQuick
import Kivora.DesignSystem

// One figure of the round result: the value over its label on a capsule of `color`.
Rectangle {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string value
    property string label
    property color tint: kivoraPalette.brandPrimary

    implicitWidth: Math.max(valueText.implicitWidth, labelText.implicitWidth) + 48
    implicitHeight: valueText.implicitHeight + 2 + labelText.implicitHeight + 20
    radius: height / 2
    color: StorybookStyle.withOpacity(tint, 0.15)
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Column {
        anchors.centerIn: parent
        spacing: 2

        Text {
            id: valueText
            objectName: "figureValue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.value
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.largeTitleSize
            font.weight: Font.Bold
        }
        Text {
            id: labelText
            objectName: "figureLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.subheadlineSize
        }
    }
}
