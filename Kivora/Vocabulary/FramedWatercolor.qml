import QtQuick
import Kivora.DesignSystem

// A picture of a word card in its frame: the picture scaled to fit inside a rounded
// 11-point clip, padded 3, on cardSubtle with brandGold at 0.04 (0.07 on cozyNight),
// outlined in cardBorder, with a soft brandWarm shadow; `side` by `side`, at the trailing
// edge. Decoration only.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property url source
    property real side: 192
    readonly property bool cozy: StorybookStyle.isCozyNight(kivoraPalette)

    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    SoftShadow {
        id: shadow
        anchors.fill: frame
        anchors.margins: -shadow.reach
        color: StorybookStyle.withOpacity(root.kivoraPalette.brandWarm, root.cozy ? 0.07 : 0.13)
        blurRadius: 4
        verticalOffset: 2
        cornerRadius: 14
    }
    Rectangle {
        id: frame
        anchors.right: parent.right
        width: Math.min(parent.width, parent.height)
        height: width
        radius: 14
        color: root.kivoraPalette.cardSubtle
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: StorybookStyle.withOpacity(root.kivoraPalette.brandGold, root.cozy ? 0.07 : 0.04)
            border.width: 1
            border.color: root.kivoraPalette.cardBorder
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: 11
            clip: true
            color: "transparent"
            Image {
                anchors.fill: parent
                source: root.source
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }
    }
}
