import QtQuick
import Kivora.DesignSystem

// A compact mint button showing one arrow ("arrow.up", "arrow.down"...) that never takes
// the keyboard focus, so the board keeps it.
StorybookCompactButton {
    id: control

    property string symbol
    property real symbolWidth: 23
    property real symbolHeight: 21

    accent: kivoraPalette.brandMint
    focusPolicy: Qt.TabFocus
    horizontalPadding: 8
    verticalPadding: 4
    contentItem: Item {
        implicitWidth: control.symbolWidth
        implicitHeight: control.symbolHeight
        SymbolIcon {
            anchors.centerIn: parent
            name: control.symbol
            size: StorybookStyle.headlineSize + 4
            color: control.textColor
        }
    }
}
