import QtQuick
import Kivora.DesignSystem

// The hero background of the today header and the shop's balance header: the palette's
// heroGradient from the top-leading to the bottom-trailing corner in a rounded rectangle,
// outlined inside its edge.
Item {
    id: root

    property real cornerRadius: 20
    property color outline: EnvironmentValues.kivoraPalette.cardBorder
    readonly property var stops: EnvironmentValues.kivoraPalette.heroGradient

    DiagonalGradientFill {
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        colors: [root.stops[0], root.stops[root.stops.length - 1]]
    }
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: root.outline
    }
}
