import QtQuick
import Kivora.DesignSystem

// A child's round companion of diameter `size`, drawn from the child's `avatar`. A preset
// animal (rabbit, bear, fox, cat: the sheet's rows) is cut from the "LearningCompanions"
// sheet (3 poses across, 4 animals down) in `pose` (CompanionPose); a photo avatar is
// shown as a round photo with a brandGold ring. A photo that cannot be read shows the
// drawn rabbit. Decoration only: hidden from assistive technology.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property childAvatar avatar
    property int pose: CompanionPose.standing
    property real size: 96

    readonly property bool showsPhoto: photo.decoded
    // The sheet's row and column being drawn.
    readonly property int row: avatar.isPhoto ? 0 : avatar.preset
    readonly property int column: pose >= 0 && pose <= 2 ? pose : CompanionPose.standing
    // The edge of the square cut from the sheet: it fits inside the circle.
    readonly property real cellSize: size / Math.SQRT2

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    AvatarPhoto {
        id: photo
        width: root.size
        height: root.size
        anchors.centerIn: parent
        imageData: root.avatar.photoData
        visible: decoded
    }

    Rectangle {
        anchors.fill: photo
        visible: photo.decoded
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.kivoraPalette.brandGold
    }

    Item {
        id: drawn
        width: root.size
        height: root.size
        anchors.centerIn: parent
        visible: !photo.decoded

        DiagonalGradientFill {
            anchors.fill: parent
            cornerRadius: width / 2
            colors: [root.kivoraPalette.card, root.kivoraPalette.cardSubtle,
                StorybookStyle.withOpacity(root.kivoraPalette.brandWarm, 0.22)]
        }

        Item {
            objectName: "mascotCell"
            anchors.centerIn: parent
            width: root.cellSize
            height: root.cellSize
            clip: true

            Image {
                objectName: "mascotSheet"
                x: -root.column * root.cellSize
                y: -root.row * root.cellSize
                width: 3 * root.cellSize
                height: 4 * root.cellSize
                sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
                source: "images/LearningCompanions.svg"
                smooth: true
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1.5
            border.color: Qt.rgba(1, 1, 1, 0.68)
        }
    }
}
