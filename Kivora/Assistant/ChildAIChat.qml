import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The child's AI chat: the header band with the conversation menu, the transcript and the
// composer card; or, when the assistant's store could not be opened, only that failure.
// A host makes a new one for each child, so another child starts with fresh state.
Item {
    id: root

    property string profileID
    property string nickname
    property int grade: 3
    // The learning model whose sign-in the page belongs to.
    property Trainer trainer
    readonly property ChatPage page: chatPage
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool dark: kivoraPalette.canvas.hslLightness < 0.5

    implicitHeight: 560

    ChatPage {
        id: chatPage
        profileID: root.profileID
        nickname: root.nickname
        grade: root.grade
        trainer: root.trainer
    }

    Component.onCompleted: chatPage.loadThreads()
    Component.onDestruction: chatPage.disappear()

    ColumnLayout {
        objectName: "workspaceFailure"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: chatPage.workspaceProblem !== ""
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "bubble.left"
            size: 40
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            Layout.alignment: Qt.AlignHCenter
            text: "无法打开 AI 对话"
            font.pixelSize: 20
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            Layout.fillWidth: true
            text: chatPage.workspaceProblem
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkSecondary
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: chatPage.workspaceProblem === ""
        spacing: 0

        ChatHeader {
            Layout.fillWidth: true
            page: chatPage
        }

        ChatTranscript {
            Layout.fillWidth: true
            Layout.fillHeight: true
            page: chatPage
        }

        // The composer card.
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.bottomMargin: 12
            implicitHeight: composer.implicitHeight + 24
            radius: 18
            color: root.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0.996, 0.988, 0.972, 1)
            border.width: 1
            border.color: Qt.rgba(root.kivoraPalette.inkSecondary.r, root.kivoraPalette.inkSecondary.g,
                                  root.kivoraPalette.inkSecondary.b, 0.22)

            ChatComposer {
                id: composer
                anchors.fill: parent
                anchors.margins: 12
                page: chatPage
            }
        }
    }

    DesktopFileDialog {
        id: picker
        startIn: DesktopFileChooser.Pictures
        objectName: "picturePicker"
        title: "选图"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic *.tif *.tiff)"]
        visible: chatPage.importing
        onAccepted: {
            chatPage.importing = false
            chatPage.importFiles(selectedFiles)
        }
        onRejected: chatPage.importing = false
    }

    StorybookDialog {
        id: deleteConfirmation
        objectName: "deleteConversationDialog"
        title: "删除这段对话和其中的图片？"
        modal: true
        anchors.centerIn: parent
        visible: chatPage.deleting
        onClosed: chatPage.deleting = false
        buttons: [
            StorybookSecondaryButton {
                objectName: "cancelDeleteButton"
                text: "取消"
                Accessible.name: text
                onClicked: deleteConfirmation.close()
            },
            StorybookPrimaryButton {
                objectName: "confirmDeleteButton"
                text: "删除对话"
                Accessible.name: text
                onClicked: {
                    deleteConfirmation.close()
                    chatPage.deleteCurrent()
                }
            }
        ]
    }
}
