import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// One message of the conversation: the bubble (own messages on the right in violet, the
// parent's on the left in gray with a thin outline) and under it the time, with "待发送"
// or "收件已停用" while the message waits in the pending queue. A voice message is a
// button that plays or pauses it. A message that could not be read is a short grey
// line in its place.
Item {
    id: root

    // The message's roles in the conversation's model.
    required property string messageId
    required property bool mine
    required property string text
    required property bool voice
    required property string preview
    required property string time
    required property bool pending
    required property bool lost
    required property bool contactActive
    required property bool sounding
    required property bool loading
    required property bool recording
    // Who wrote the other side's messages ("妈妈"), said before each of them.
    property string sender: ""
    signal playRequested()

    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property color indigo: "#5856d6"
    readonly property color gray: "#8e8e93"

    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.ListItem
    Accessible.name: (root.mine ? "我：" : root.lost || root.sender === "" ? "" : root.sender + "：") + (root.voice ? root.preview : root.text) + "，" + root.time
        + (root.pending ? "，" + pendingMark.text : "")

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.mine ? 24 : 0
        anchors.rightMargin: root.mine ? 0 : 24
        spacing: 4

        Text {
            objectName: "lostMessageMark"
            visible: root.lost
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
            font.pixelSize: StorybookStyle.subheadlineSize
            font.italic: true
            color: root.palette.inkSecondary
            Accessible.ignored: true
        }
        Rectangle {
            visible: !root.lost
            Layout.alignment: root.mine ? Qt.AlignRight : Qt.AlignLeft
            Layout.maximumWidth: column.width
            implicitWidth: body.implicitWidth + 26
            implicitHeight: body.implicitHeight + 18
            radius: 16
            color: StorybookStyle.withOpacity(root.mine ? root.indigo : root.gray, root.mine ? 0.17 : 0.1)
            border.width: 1
            border.color: root.mine ? "transparent" : StorybookStyle.withOpacity(root.gray, 0.22)

            Loader {
                id: body
                x: 13
                y: 9
                width: Math.min(implicitWidth, column.width - 26)
                sourceComponent: root.voice ? voiceBody : textBody
            }
        }
        Row {
            Layout.alignment: root.lost ? Qt.AlignHCenter : (root.mine ? Qt.AlignRight : Qt.AlignLeft)
            spacing: 5
            Text {
                objectName: "messageTime"
                text: root.time
                font.pixelSize: 9
                color: root.palette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: pendingMark
                objectName: "pendingMark"
                visible: root.pending
                text: root.contactActive ? "待发送" : "收件已停用"
                font.pixelSize: 9
                color: root.palette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: visible ? text : ""
            }
        }
    }

    Component {
        id: textBody
        TextEdit {
            text: root.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: StorybookStyle.bodySize
            color: root.palette.inkPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Component {
        id: voiceBody
        AbstractButton {
            objectName: "voiceMessageButton"
            enabled: !root.recording
            implicitWidth: voiceRow.implicitWidth + 20
            implicitHeight: voiceRow.implicitHeight + 12
            text: root.loading ? "正在下载…" : root.preview
            Accessible.role: Accessible.Button
            Accessible.name: (root.sounding ? "暂停 " : "播放 ") + text
            onClicked: root.playRequested()
            background: Rectangle {
                radius: height / 2
                color: StorybookStyle.withOpacity(root.indigo, 0.12)
            }
            contentItem: Item {
                Row {
                    id: voiceRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolIcon {
                        name: root.sounding ? "pause.fill" : "play.fill"
                        size: 14
                        color: root.indigo
                    }
                    Text {
                        text: root.loading ? "正在下载…" : root.preview
                        font.pixelSize: StorybookStyle.subheadlineSize
                        font.weight: Font.DemiBold
                        color: root.indigo
                    }
                }
            }
        }
    }
}
