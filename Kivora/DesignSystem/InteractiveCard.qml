import QtQuick
import Kivora.DesignSystem

// A card that lights up under the pointer: its outline turns to the accent (or
// brandPrimary) at 0.55, its shadow deepens and it grows to 1.008 with an ease-out of
// 0.16 s. With reduce-motion the outline and shadow still change, but nothing scales or
// animates. The caller chooses the corner radius; a transparent `accent` means no accent.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool reduceMotion: EnvironmentValues.reduceMotion
    property color accent: "transparent"
    property real cornerRadius: 16
    default property alias content: contentArea.data

    readonly property bool hovered: hover.hovered
    readonly property alias outlineColor: surface.outlineColor
    readonly property Item contentItem: contentArea.children.length > 0 ? contentArea.children[0] : null

    implicitWidth: contentItem ? contentItem.implicitWidth : 0
    implicitHeight: contentItem ? contentItem.implicitHeight : 0
    scale: hovered && !reduceMotion ? 1.008 : 1.0

    Behavior on scale {
        enabled: !root.reduceMotion
        NumberAnimation { duration: 160; easing.type: Easing.OutQuad }
    }

    HoverHandler {
        id: hover
    }

    StorybookCardSurface {
        id: surface
        anchors.fill: parent
        kivoraPalette: root.kivoraPalette
        accent: root.accent
        cornerRadius: root.cornerRadius
        highlighted: root.hovered
        animated: !root.reduceMotion
    }

    Item {
        id: contentArea
        anchors.fill: parent
    }

    ColorScheme {
        target: root
        kivoraPalette: root.kivoraPalette
    }
}
