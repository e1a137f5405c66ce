import QtQuick
import Kivora.DesignSystem

// The rounded card surface behind StorybookCard and InteractiveCard: `card` fill, a soft
// `cardShadow` (deeper when highlighted) and a 1-point outline drawn inside the edge.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property color accent: "transparent"
    property real cornerRadius: 18
    property bool highlighted: false
    // Animate highlight changes (off with reduce-motion).
    property bool animated: false

    readonly property bool cozy: StorybookStyle.isCozyNight(kivoraPalette)
    readonly property bool hasAccent: StorybookStyle.hasAccent(accent)
    readonly property color outlineColor: {
        if (highlighted)
            return StorybookStyle.withOpacity(hasAccent ? accent : kivoraPalette.brandPrimary, 0.55)
        if (hasAccent)
            return StorybookStyle.withOpacity(accent, cozy ? 0.36 : 0.24)
        return kivoraPalette.cardBorder
    }
    readonly property real shadowRadius: highlighted ? 7 : 3
    readonly property real shadowOffset: highlighted ? 4 : 2

    // A kept picture: the blur is computed again only when the card's size, colours or
    // shadow change, not on every frame the window draws. Any scene-graph backend draws it.
    SoftShadow {
        objectName: "cardShadow"
        anchors.fill: parent
        anchors.margins: -reach
        cornerRadius: root.cornerRadius
        verticalOffset: root.shadowOffset
        blurRadius: root.shadowRadius
        color: root.kivoraPalette.cardShadow

        Behavior on blurRadius {
            enabled: root.animated
            NumberAnimation { duration: 160; easing.type: Easing.OutQuad }
        }
        Behavior on verticalOffset {
            enabled: root.animated
            NumberAnimation { duration: 160; easing.type: Easing.OutQuad }
        }
    }

    Rectangle {
        objectName: "cardFill"
        anchors.fill: parent
        radius: root.cornerRadius
        color: root.kivoraPalette.card
    }

    // The inside of an opaque card as a plain rectangle of the same colour: the software
    // renderer skips what lies under an opaque plain rectangle (a rounded one is never
    // opaque to it), so a motion inside the card does not draw the shadow again under it.
    Rectangle {
        objectName: "cardInside"
        anchors.fill: parent
        anchors.margins: root.cornerRadius
        visible: color.a >= 1
        color: root.kivoraPalette.card
    }

    Rectangle {
        objectName: "cardOutline"
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: root.outlineColor

        Behavior on border.color {
            enabled: root.animated
            ColorAnimation { duration: 160; easing.type: Easing.OutQuad }
        }
    }
}
