import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// The background of the verification cards: centred content at most 324 wide on a rounded
// card with its shadow and outline, in the dark colour scheme on cozyNight.
Pane {
    id: surface
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    default property alias content: column.data

    width: 324 + leftPadding + rightPadding
    padding: 24

    ColorScheme {
        target: surface
        kivoraPalette: surface.kivoraPalette
    }

    background: Rectangle {
        radius: 18
        color: surface.kivoraPalette.card
        border.width: 1
        border.color: surface.kivoraPalette.cardBorder

        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            radius: parent.radius
            color: surface.kivoraPalette.cardShadow
        }
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 12
    }
}
