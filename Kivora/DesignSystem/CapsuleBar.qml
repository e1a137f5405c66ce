import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The capsule holding a row of capsule buttons: padding 3, spacing 2, cardSubtle inside a
// cardBorder outline.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    default property alias content: row.data

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6

    Rectangle {
        objectName: "capsuleBackground"
        anchors.fill: parent
        radius: height / 2
        color: root.kivoraPalette.cardSubtle
        border.width: 1
        border.color: root.kivoraPalette.cardBorder
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 2
    }
}
