import QtQuick
import Kivora.DesignSystem

// A symbol before a text, in one colour: the label of a button or a badge-less line.
Row {
    id: root

    property string icon
    property string text
    property color color
    property alias font: label.font

    spacing: 6

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: label.font.pixelSize + 3
        color: root.color
    }
    StorybookText {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        color: root.color
    }
}
