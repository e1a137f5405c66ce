import QtQuick

// One letter tile of letter rain: the letter in bold monospace on a rounded square shaded
// from `color`, with a light rim and a soft glow of its colour.
Item {
    id: root

    property string letter
    property color color: "white"
    property real size: 36

    width: size
    height: size

    Rectangle {
        // The glow: a slightly larger, faint square of the tile's colour.
        anchors.centerIn: parent
        width: root.size * 1.14
        height: width
        radius: 0.27 * root.size
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.25)
    }
    Rectangle {
        anchors.fill: parent
        radius: 0.2 * root.size
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(root.color, 1.12) }
            GradientStop { position: 1; color: root.color }
        }
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.5)
    }
    Text {
        anchors.centerIn: parent
        text: root.letter
        textFormat: Text.PlainText
        color: Qt.rgba(0.08, 0.15, 0.23, 1)
        font.pixelSize: Math.max(1, 0.6 * root.size)
        font.bold: true
        font.family: "monospace"
    }
}
