import QtQuick
import Kivora.DesignSystem

// The decorative picture of a game. The program carries no cover pictures, so the game's
// symbol stands large in their place on a soft mint ground. Hidden from assistive
// technology.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string symbol

    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        color: StorybookStyle.withOpacity(root.kivoraPalette.brandMint, 0.16)
    }
    SymbolIcon {
        objectName: "coverSymbol"
        anchors.centerIn: parent
        name: root.symbol
        size: Math.min(parent.width, parent.height) * 0.42
        color: root.kivoraPalette.brandMint
    }
}
