import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The composer card's content: the problem line, the notice, the pictures waiting to go
// out, the question field and the picture, send and stop buttons. Ctrl+Return sends.
ColumnLayout {
    id: root

    required property ChatPage page
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool canSend: page.canAsk && (page.text.trim() !== "" || page.imageCount > 0)
    readonly property bool canAddPictures: page.canAsk && !page.sending && page.imageCount < 4

    spacing: 8

    TextEdit {
        objectName: "chatProblem"
        visible: root.page.problem !== ""
        Layout.fillWidth: true
        text: root.page.problem
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: "#d70015"
        font.pixelSize: StorybookStyle.calloutSize
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StorybookText {
        objectName: "chatNotice"
        visible: text !== ""
        Layout.fillWidth: true
        text: root.page.notice
        wrapMode: Text.Wrap
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
    }
    RowLayout {
        objectName: "pictureStrip"
        visible: root.page.imageCount > 0
        enabled: !root.page.sending

        Repeater {
            model: root.page.images
            delegate: RowLayout {
                required property var modelData
                required property int index
                spacing: 2
                PictureThumbnail {
                    picture: modelData
                    maxSide: 54
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "第 " + (index + 1) + " 张图片"
                }
                AbstractButton {
                    objectName: "removePicture" + (index + 1)
                    implicitWidth: 22
                    implicitHeight: 22
                    Accessible.role: Accessible.Button
                    Accessible.name: "移除第 " + (index + 1) + " 张图片"
                    contentItem: SymbolIcon {
                        name: "xmark.circle"
                        size: 18
                        color: root.kivoraPalette.inkSecondary
                    }
                    onClicked: root.page.removePicture(index)
                }
            }
        }
    }
    ChatEditor {
        id: editor
        Layout.fillWidth: true
        Layout.preferredHeight: 58
        text: root.page.text
        editable: root.page.canAsk && !root.page.sending
        // Without a connection the field takes no text: it looks and is read as disabled.
        enabled: root.page.canAsk
        placeholderText: "输入问题…"
        pasteImage: () => root.page.pasteFromClipboard()
        onEdited: text => root.page.text = text
    }
    RowLayout {
        Layout.fillWidth: true

        StorybookCompactButton {
            objectName: "choosePicturesButton"
            text: "选图"
            enabled: root.canAddPictures
            Accessible.name: text
            onClicked: root.page.importing = true
        }
        StorybookCompactButton {
            objectName: "pastePictureButton"
            text: "粘贴图片"
            enabled: root.canAddPictures
            Accessible.name: text
            onClicked: root.page.pasteFromClipboard()
        }
        Item {
            Layout.fillWidth: true
        }
        StorybookCompactButton {
            objectName: "stopButton"
            visible: root.page.sending
            text: "停止"
            Accessible.name: text
            onClicked: root.page.stop()
        }
        ChatSendButton {
            objectName: "sendButton"
            visible: !root.page.sending
            text: "发送"
            symbol: "paperplane.fill"
            enabled: root.canSend
            onClicked: root.page.send()
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.canSend && !root.page.sending && root.visible
        onActivated: root.page.send()
    }
}
