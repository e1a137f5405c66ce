import QtQuick
import Kivora.DesignSystem

// The cover of a library video: a dark diagonal gradient and, over it, the cover picture
// filling the frame, or a play symbol while there is no picture (none stored, unreadable or
// not an image). The caller gives it its frame and clipping.
Item {
    id: root

    // The cover's image address; empty for a video without a cover.
    property string source
    readonly property bool showsPicture: picture.status === Image.Ready && source !== ""

    Accessible.ignored: true

    DiagonalGradientFill {
        anchors.fill: parent
        colors: [Qt.rgba(0.23, 0.23, 0.23, 1), Qt.rgba(0.08, 0.08, 0.08, 1)]
    }
    Image {
        id: picture
        anchors.centerIn: parent
        width: parent.width
        height: parent.height
        source: root.source
        fillMode: Image.PreserveAspectCrop
        visible: root.showsPicture
    }
    SymbolIcon {
        objectName: "coverPlaceholder"
        anchors.centerIn: parent
        visible: !root.showsPicture
        name: "play.rectangle.fill"
        size: StorybookStyle.largeTitleSize
        color: Qt.rgba(1, 1, 1, 0.65)
    }
}
