import QtQuick
import Kivora.DesignSystem

// The play badge laid over a cover: shown while the pointer rests on the cover, the cover
// can be opened and controls are enabled. It takes no clicks: they reach the cover below.
Item {
    id: root

    property real diameter: 44
    property bool hasDestination: true
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool hovered: hover.hovered
    readonly property bool shown: hovered && enabled && hasDestination

    Accessible.ignored: true

    HoverHandler {
        id: hover
    }

    Rectangle {
        objectName: "playBadge"
        anchors.centerIn: parent
        width: root.diameter
        height: root.diameter
        radius: root.diameter / 2
        color: StorybookStyle.withOpacity(root.kivoraPalette.card, 0.96)
        border.width: 1
        border.color: StorybookStyle.withOpacity(root.kivoraPalette.brandMint, 0.4)
        opacity: root.shown ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
        }

        SymbolIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            name: "play.fill"
            size: root.diameter * 0.42
            color: root.kivoraPalette.brandMint
        }
    }
}
