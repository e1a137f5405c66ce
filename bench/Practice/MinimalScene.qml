import QtQuick

// The anchor: a window that shows the last key typed. With `motion`, each key also moves a
// finger-sized bar along the keyboard guide's stroke track, so every key costs the frames
// of that motion and nothing else.
Rectangle {
    id: root

    property bool motion: false
    property int strokes: 0
    property real travel: 1

    color: "white"
    focus: true

    Keys.onPressed: function (event) {
        label.text = event.text
        ++root.strokes
        if (root.motion)
            stroke.restart()
    }

    Text {
        id: label
        anchors.centerIn: parent
        font.pixelSize: 40
    }

    Rectangle {
        visible: root.motion
        x: 500 + 60 * root.travel
        y: 500
        width: 14
        height: 60
        radius: 7
        color: "tan"
    }

    SequentialAnimation {
        id: stroke
        PropertyAction { target: root; property: "travel"; value: -1 }
        PauseAnimation { duration: 90 }
        NumberAnimation { target: root; property: "travel"; to: 0; duration: 360; easing.type: Easing.InOutCubic }
        NumberAnimation { target: root; property: "travel"; to: 1; duration: 380; easing.type: Easing.InOutCubic }
    }
}
