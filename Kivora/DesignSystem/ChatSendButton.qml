import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// The send button of the chats: a semibold label (with an optional symbol) in white on the
// chat's purple while enabled, in secondary ink on `disabledBackground` while not; corners
// of 12, at least 64 by 38; drawn at 0.82 opacity while pressed.
AbstractButton {
    id: root

    property string symbol
    property color disabledBackground: Qt.rgba(inkSecondary.r, inkSecondary.g, inkSecondary.b, 0.14)
    readonly property color inkSecondary: EnvironmentValues.kivoraPalette.inkSecondary

    implicitWidth: Math.max(64, label.implicitWidth + 28)
    implicitHeight: Math.max(38, label.implicitHeight + 12)
    opacity: enabled && pressed ? 0.82 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: 12
        color: root.enabled ? Qt.rgba(0.34, 0.29, 0.74, 1) : root.disabledBackground
    }
    contentItem: Item {
        RowLayout {
            id: label
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                visible: root.symbol !== ""
                name: root.symbol
                size: 15
                color: root.enabled ? "white" : root.inkSecondary
            }
            StorybookText {
                text: root.text
                font.weight: Font.DemiBold
                font.pixelSize: 15
                color: root.enabled ? "white" : root.inkSecondary
                Accessible.ignored: true
            }
        }
    }
}
