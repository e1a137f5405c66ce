import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// The rest overlay over a movie or a library page: a dimmed picture and, in its centre, the
// button that resumes ("重新播放" after the end, else "继续观看").
Rectangle {
    id: root

    property bool reachedEnd: false
    property bool ready: false
    readonly property string label: reachedEnd ? "重新播放" : "继续观看"

    signal resume()

    objectName: "restOverlay"
    color: Qt.rgba(0, 0, 0, 0.62)

    // The overlay takes every click that is not the button's.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Button {
        anchors.centerIn: parent
        flat: true
        enabled: root.ready
        text: root.label
        Accessible.name: root.label
        onClicked: root.resume()
        background: Item {}

        contentItem: Column {
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 86
                height: 86
                radius: 43
                color: Qt.rgba(0, 0, 0, 0.56)

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 0
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Qt.rgba(1, 1, 1, 0.82)
                }
                SymbolIcon {
                    anchors.centerIn: parent
                    name: root.reachedEnd ? "arrow.counterclockwise" : "play.fill"
                    size: 36
                    color: "white"
                }
            }
            StorybookText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.label
                color: "white"
                font.pixelSize: StorybookStyle.headlineSize
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
        }
    }
}
