import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Chat
import "qrc:/qt/qml/Kivora/DesignSystem/FieldKeys.js" as FieldKeys

// The child's conversation with one parent phone: the heading, the history (newest at the
// bottom, "查看更早消息" above the shown rows), the error line and the composer, which
// shows the text row or, while recording or with a voice draft, the voice row. In the
// message field Return sends (Shift+Return starts a new line), and Tab leaves the field.
ColumnLayout {
    id: root

    required property QtObject session
    required property string contact
    required property string title
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property color indigo: "#5856d6"
    readonly property alias conversation: screen

    objectName: "chatConversation"
    spacing: 10

    ChatConversation {
        id: screen
        session: root.session
        contact: root.contact
        title: root.title
    }

    // Each message that comes in while the conversation shows is told with who wrote it.
    Connections {
        target: screen.rows
        function onArrived(preview) { arrivals.tell(root.title + "：" + preview) }
    }

    Text {
        Layout.fillWidth: true
        Layout.margins: 10
        Layout.bottomMargin: 0
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: StorybookStyle.title3Size
        font.bold: true
        color: root.palette.inkPrimary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: root.palette.cardBorder
    }

    // Row 0 is the newest message and the list is laid out from the bottom: a new message
    // comes in at the bottom, older ones load above without moving what is shown.
    ListView {
        id: list
        objectName: "messageList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        spacing: 10
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: screen.rows
        // Whether the newest message is in view. The list loses or gains height to the error
        // line (as it comes, goes or wraps to more lines): the newest message stays whole.
        property bool showsNewest: true
        onMovementEnded: showsNewest = atYEnd
        onHeightChanged: if (showsNewest) positionViewAtBeginning()
        ScrollBar.vertical: ScrollBar {
            id: scroller
            policy: ScrollBar.AlwaysOn
        }
        Accessible.role: Accessible.List
        Accessible.name: "消息记录"

        // Over the list itself, not its scrolled content.
        ScreenReaderNews {
            id: arrivals
            objectName: "arrivals"
            parent: list
            anchors.fill: parent
        }

        footer: Button {
            objectName: "earlierButton"
            visible: screen.earlier
            height: visible ? implicitHeight : 0
            width: list.width - scroller.width
            flat: true
            text: "查看更早消息"
            Accessible.name: text
            onClicked: screen.loadEarlier()
        }
        delegate: ChatMessageRow {
            sender: root.title
            // Own bubbles and their time line stay clear of the scroll bar.
            width: list.width - scroller.width - 6
            x: 2
            contactActive: screen.contactActive
            sounding: screen.voice.playingID === messageId
            loading: screen.loadingAudio === messageId
            recording: screen.voice.recording
            onPlayRequested: screen.playVoice(messageId)
        }

        ColumnLayout {
            objectName: "emptyState"
            visible: list.count === 0
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                radius: 18
                color: StorybookStyle.withOpacity(root.indigo, 0.12)
                Accessible.ignored: true
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "bubble.left.and.text.bubble.right"
                    size: 26
                    color: root.indigo
                }
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "还没有消息"
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.palette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "emptyHint"
                visible: screen.contactActive
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "给" + root.title + "发一句问候，或点击左下角麦克风发送语音吧"
                font.pixelSize: StorybookStyle.subheadlineSize
                color: root.palette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Text {
        objectName: "chatErrorLine"
        visible: text !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        text: screen.errorLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 10
        color: root.palette.inkSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        objectName: "composer"
        visible: screen.contactActive
        Layout.fillWidth: true
        Layout.margins: 10
        Layout.topMargin: 0
        implicitHeight: composerRows.implicitHeight + 20
        radius: 18
        color: StorybookStyle.withOpacity(root.palette.inkSecondary, 0.07)
        border.width: 1
        border.color: StorybookStyle.withOpacity(root.palette.inkSecondary, 0.19)

        Item {
            id: composerRows
            anchors.fill: parent
            anchors.margins: 10
            implicitHeight: voiceShown ? voiceRow.implicitHeight : textRow.implicitHeight
            readonly property bool voiceShown: screen.voice.recording || screen.voice.hasDraft

            RowLayout {
                id: textRow
                visible: !composerRows.voiceShown
                anchors.fill: parent
                spacing: 8
                Button {
                    objectName: "recordButton"
                    Layout.minimumWidth: 44
                    Layout.preferredHeight: 36
                    Accessible.name: "录制语音"
                    contentItem: SymbolIcon {
                        name: "mic.fill"
                        size: 20
                        color: root.indigo
                    }
                    onClicked: screen.startRecording()
                }
                ScrollView {
                    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
                    // the control that has it.
                    Accessible.ignored: true
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(4, Math.max(1, messageField.lineCount)) * 18 + 18
                    background: Rectangle {
                        radius: 10
                        color: root.palette.card
                    }
                    TextArea {
                        id: messageField
                        objectName: "messageField"
                        placeholderText: "输入消息"
                        text: screen.text
                        wrapMode: TextArea.Wrap
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 9
                        bottomPadding: 9
                        background: null
                        Accessible.name: "输入消息"
                        onTextChanged: screen.text = text
                        Keys.onPressed: event => {
                            if (FieldKeys.leaveOnTab(messageField, event) || !FieldKeys.isReturn(event)
                                    || FieldKeys.composing(messageField) || (event.modifiers & Qt.ShiftModifier))
                                return
                            event.accepted = true
                            if (sendButton.enabled)
                                sendButton.clicked()
                        }
                    }
                }
                ChatSendButton {
                    id: sendButton
                    objectName: "sendButton"
                    text: "发送"
                    enabled: screen.canSendText
                    onClicked: {
                        screen.send(false)
                        list.showsNewest = true
                        list.positionViewAtBeginning()
                    }
                }
            }

            RowLayout {
                id: voiceRow
                visible: composerRows.voiceShown
                anchors.fill: parent
                spacing: 8
                Button {
                    objectName: "voicePrimaryButton"
                    text: screen.voice.recording ? "结束录音" : (screen.voice.previewing ? "暂停" : "试听")
                    Accessible.name: text
                    onClicked: screen.voice.recording ? screen.finishRecording() : screen.togglePreview()
                }
                Text {
                    objectName: "elapsedText"
                    text: Math.ceil(screen.voice.elapsed) + " 秒"
                    font.pixelSize: StorybookStyle.bodySize
                    color: root.palette.inkPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Button {
                    text: "取消"
                    Accessible.name: text
                    onClicked: screen.cancelVoice()
                }
                ChatSendButton {
                    objectName: "sendVoiceButton"
                    visible: screen.voice.hasDraft
                    text: "发送语音"
                    onClicked: {
                        screen.send(true)
                        list.showsNewest = true
                        list.positionViewAtBeginning()
                    }
                }
            }
        }
    }
}
