import QtQuick
import Kivora.DesignSystem

// A square medallion of edge `size` behind a symbol: the symbol at 0.45 × size in
// `color`, on `color` at 0.12 (0.22 on cozyNight) with corner radius 0.32 × size, outlined
// in `color` at 0.24. Decoration only: hidden from assistive technology.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string icon
    property color color: kivoraPalette.brandPrimary
    property real size: 44

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        objectName: "medallionBackground"
        anchors.fill: parent
        radius: 0.32 * root.size
        color: StorybookStyle.withOpacity(root.color, StorybookStyle.isCozyNight(root.kivoraPalette) ? 0.22 : 0.12)
        border.width: 1
        border.color: StorybookStyle.withOpacity(root.color, 0.24)
    }

    SymbolIcon {
        objectName: "medallionSymbol"
        anchors.centerIn: parent
        name: root.icon
        size: 0.45 * root.size
        color: root.color
    }
}
