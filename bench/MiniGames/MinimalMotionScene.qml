import QtQuick

// The anchor: one small square gliding across a plain window for ever.
Rectangle {
    color: "#15213f"

    Rectangle {
        width: 40
        height: 40
        radius: 8
        color: "#78edd1"
        y: parent.height / 2 - 20
        NumberAnimation on x {
            from: 0
            to: 1000
            duration: 4000
            loops: Animation.Infinite
        }
    }
}
