import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// The chat's send button: the label in the body font at semibold weight, 14 points of
// horizontal padding, at least 38 high, white on the chat's violet (sRGB 0.34, 0.29, 0.74)
// in a rounded rectangle of radius 12; disabled, the secondary ink on `disabledBackground`.
// Pressed while enabled, the whole button is at opacity 0.82.
Button {
    id: root

    property color disabledBackground: Qt.rgba(0.56, 0.56, 0.58, 0.16)
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitHeight: Math.max(38, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    opacity: root.pressed && root.enabled ? 0.82 : 1
    Accessible.name: text

    contentItem: Text {
        text: root.text
        font.pixelSize: StorybookStyle.bodySize
        font.weight: Font.DemiBold
        color: root.enabled ? "white" : root.kivoraPalette.inkSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 12
        color: root.enabled ? Qt.rgba(0.34, 0.29, 0.74, 1) : root.disabledBackground
    }
}
