import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// A key of the PIN pad, 68 × 42: the confirm key in brandPrimary while enabled, the others
// on cardSubtle. Keys never take keyboard focus; their caption is their accessible name.
AbstractButton {
    id: key

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string caption
    property string symbol: ""
    property bool isConfirm: false

    implicitWidth: 68
    implicitHeight: 42
    focusPolicy: Qt.NoFocus
    opacity: !enabled ? 0.85 : (pressed ? 0.8 : 1.0)
    Accessible.name: caption

    readonly property bool confirmLit: isConfirm && enabled

    background: Rectangle {
        radius: 10
        color: key.confirmLit ? key.kivoraPalette.brandPrimary : key.kivoraPalette.cardSubtle
        border.width: 1
        border.color: key.confirmLit ? key.kivoraPalette.brandPrimary : key.kivoraPalette.cardBorder
    }
    contentItem: Column {
        readonly property color ink: key.confirmLit ? "white"
            : (key.isConfirm ? key.kivoraPalette.inkMuted : key.kivoraPalette.inkPrimary)
        spacing: 0

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: key.symbol !== ""
            name: key.symbol
            size: 16
            color: parent.ink
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: key.caption
            font.pixelSize: key.symbol !== "" ? 11 : 18
            color: parent.ink
        }
    }
}
