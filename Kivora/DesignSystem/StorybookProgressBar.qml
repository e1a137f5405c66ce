import QtQuick
import Kivora.DesignSystem

// A capsule progress bar: a cardSubtle track and a `tint` (or brandPrimary) fill of
// `value` / `total`, limited to 0...1. A total that is not a finite number above 0, or a
// value that is NaN, shows an empty track. The height is the bar's height (8 unless set).
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property real value: 0
    property real total: 1
    // Transparent: brandPrimary.
    property color tint: "transparent"

    readonly property real fraction: {
        if (!isFinite(total) || !(total > 0) || isNaN(value))
            return 0
        return Math.min(1, Math.max(0, value / total))
    }

    implicitWidth: 120
    implicitHeight: 8
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(fraction * 100) + "%"

    Rectangle {
        objectName: "progressTrack"
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: root.kivoraPalette.cardSubtle
    }

    // The fill is the track's capsule cut off at the fraction: a capsule of its own once it
    // is as long as the bar is high, before that the part of the track's rounded end it
    // covers. Plain items, so any scene-graph backend draws it.
    Item {
        objectName: "progressFill"
        width: root.width * root.fraction
        height: root.height
        visible: width > 0
        clip: width < height

        property alias color: capsule.color

        Rectangle {
            id: capsule
            width: Math.max(parent.width, parent.height)
            height: parent.height
            radius: Math.min(root.width, root.height) / 2
            color: StorybookStyle.hasAccent(root.tint) ? root.tint : root.kivoraPalette.brandPrimary
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: "transparent"
        border.width: 1
        border.color: StorybookStyle.withOpacity(root.kivoraPalette.cardBorder, 0.6)
    }
}
