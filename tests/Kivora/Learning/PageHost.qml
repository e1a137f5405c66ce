import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// A stand-in for the learning window around one page at a given window size: the canvas
// gradient, a side column of the window's width and the page in a scroll view, 24 points
// from every edge, as the window hosts its pages.
Item {
    id: root

    // The page the test made in `pageParent`, `pageWidth` wide, at (24, 24).
    property Item pageItem: null
    readonly property Item pageParent: holder
    readonly property real pageWidth: holder.width - 48
    readonly property var palette: EnvironmentValues.kivoraPalette

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.palette.canvasGradientTop }
            GradientStop { position: 1; color: root.palette.canvasGradientBottom }
        }
    }
    Rectangle {
        id: side
        width: 248
        height: parent.height
        color: root.palette.sidebar
    }
    Rectangle {
        x: side.width
        width: 1
        height: parent.height
        color: root.palette.sidebarDivider
    }
    ScrollView {
        id: scroll
        objectName: "pageScroll"
        x: side.width + 1
        width: parent.width - x
        height: parent.height
        contentWidth: availableWidth
        clip: true

        Item {
            id: holder
            width: scroll.availableWidth
            implicitHeight: (root.pageItem ? root.pageItem.implicitHeight : 0) + 48
            // The canvas behind the page, so a render of the whole page has the window's ground.
            Rectangle {
                anchors.fill: parent
                color: root.palette.canvas
            }
        }
    }
}
