import QtQuick
import Kivora.DesignSystem

// A child's avatar in a circle: the `gradient` colours run from the top-left to the
// bottom-right behind the picture (a photo filling the circle, or the preset's animal cut
// from the companion sheet; a photo that cannot be read shows the rabbit), and a rim of
// width 1 in `border` lies inside the circle's edge. Decoration only: hidden from
// assistive technology.
Item {
    id: root

    property childAvatar avatar
    property var gradient: []
    property color border: "transparent"

    readonly property real diameter: Math.min(width, height)

    implicitWidth: 64
    implicitHeight: 64
    Accessible.ignored: true

    AvatarPortraitPicture {
        objectName: "portraitPicture"
        anchors.fill: parent
        avatar: root.avatar
        gradient: root.gradient
    }

    Rectangle {
        objectName: "portraitRim"
        anchors.centerIn: parent
        width: root.diameter
        height: root.diameter
        radius: root.diameter / 2
        color: "transparent"
        border.width: 1
        border.color: root.border
    }
}
