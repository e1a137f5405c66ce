import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// A capsule badge: `text` (after an optional symbol) in inkPrimary on `color` at 0.13,
// or 0.24 on cozyNight.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property color color: kivoraPalette.brandPrimary
    property string text
    property string icon: ""

    readonly property color fillColor: StorybookStyle.withOpacity(color, StorybookStyle.isCozyNight(kivoraPalette) ? 0.24 : 0.13)

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fillColor
    }

    RowLayout {
        id: label
        anchors.centerIn: parent
        spacing: 4

        SymbolIcon {
            visible: root.icon !== ""
            name: root.icon
            size: StorybookStyle.subheadlineSize + 2
            color: root.color
        }
        StorybookText {
            text: root.text
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.subheadlineSize
            font.weight: Font.DemiBold
        }
    }

    ColorScheme {
        target: root
        kivoraPalette: root.kivoraPalette
    }
}
