import QtQuick
import Kivora.DesignSystem

// A button's face of a symbol and its text side by side, in the button's font and colour.
Row {
    id: root

    property string symbol
    property string text
    property font font
    property color color

    spacing: 5

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        size: root.font.pixelSize + 2
        color: root.color
        Accessible.ignored: true
    }
    StorybookText {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font: root.font
        color: root.color
        Accessible.ignored: true
    }
}
