import QtQuick

// The dark card behind the migration diagram and the progress banner: a rounded rectangle
// filled with a three-stop gradient from the top-leading to the bottom-trailing corner.
Rectangle {
    radius: 18
    gradient: null
    color: "transparent"

    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const fill = context.createLinearGradient(0, 0, width, height)
            fill.addColorStop(0, Qt.rgba(0.13, 0.19, 0.34, 1))
            fill.addColorStop(0.5, Qt.rgba(0.14, 0.24, 0.34, 1))
            fill.addColorStop(1, Qt.rgba(0.10, 0.30, 0.31, 1))
            context.fillStyle = fill
            context.beginPath()
            context.roundedRect(0, 0, width, height, 18, 18)
            context.fill()
        }
    }
}
