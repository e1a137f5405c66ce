import QtQuick
import Kivora.MiniGames

// The Sokoban map in its dark brown frame, as wide as it is given and as tall as the
// level's proportions ask. Assistive technology reads one line per row of the map.
Item {
    id: root

    required property SokobanPageModel model

    readonly property real aspect: model.rows > 0 ? model.columns / model.rows : 1

    implicitHeight: width / aspect + 8
    Accessible.role: Accessible.Table
    Accessible.name: "仓库地图"

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: Qt.rgba(0.29, 0.20, 0.13, 1)
        border.width: 1
        border.color: Qt.rgba(0.6, 0.4, 0.2, 0.7)
    }
    SokobanMapItem {
        objectName: "sokobanMap"
        x: 4
        y: 4
        width: root.width - 8
        height: width / root.aspect
        model: root.model
    }
    Column {
        Accessible.ignored: false
        Repeater {
            model: root.model.rowDescriptions
            Item {
                required property string modelData
                width: 1
                height: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData
            }
        }
    }
}
