import QtQuick
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// Today's free video: the time watched and the time left, as video clocks with monospaced
// digits. The caller sets the colour and the font size.
Row {
    id: root

    property int watchedSeconds: 0
    property int remainingSeconds: 0
    property color color: "black"
    property int fontSize: StorybookStyle.headlineSize

    spacing: 20

    Repeater {
        model: [
            { symbol: "clock", text: "今日已看 " + VideoClock.format(root.watchedSeconds) },
            { symbol: "timer", text: "今日剩余 " + VideoClock.format(root.remainingSeconds) }
        ]

        Row {
            required property var modelData
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.text

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: modelData.symbol
                size: root.fontSize
                color: root.color
            }
            StorybookText {
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.text
                color: root.color
                font.pixelSize: root.fontSize
                font.family: "monospace"
                Accessible.ignored: true
            }
        }
    }
}
