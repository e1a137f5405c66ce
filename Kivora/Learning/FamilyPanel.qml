import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The "连接家人" page on its card. A child learning only on this computer reads why the
// family is not here yet and can ask for the family pairing; a linked child opens the family
// messages and invites a parent to a board game: the game (and for Go the board size), then
// the button that opens the family table, or goes back to the one already open.
StorybookCard {
    id: root

    required property FamilyPanelState panel
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "familyPanel"
    accent: palette.brandCoral
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 14

        StorybookSectionHeader {
            Layout.fillWidth: true
            title: "连接家人"
            icon: "person.2.fill"
            color: root.palette.brandCoral
        }

        StorybookText {
            objectName: "localOnlyText"
            Layout.fillWidth: true
            visible: !root.panel.linked
            text: "你正在本机学习。想和家人聊天或邀请家长下棋时，可以请家长连接 iPhone 并分配孩子档案。"
            wrapMode: Text.Wrap
            color: root.palette.inkSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        StorybookSecondaryButton {
            objectName: "askForPairingButton"
            visible: !root.panel.linked
            text: "请家长连接 iPhone"
            onClicked: root.panel.askForPairing()
        }

        StorybookSecondaryButton {
            id: messagesButton
            objectName: "familyMessagesButton"
            visible: root.panel.linked
            readonly property int unread: root.panel.viewState ? root.panel.viewState.unreadMessages : 0
            text: "家人消息"
            Accessible.name: text
            Accessible.description: unread > 0 ? unread + " 条未读消息" : ""
            contentItem: RowLayout {
                spacing: 6
                SymbolIcon {
                    name: "bubble.left.and.bubble.right.fill"
                    size: 16
                    color: messagesButton.textColor
                }
                StorybookText {
                    text: messagesButton.text
                    font: messagesButton.font
                    color: messagesButton.textColor
                }
                // The unread count, as the side column's badge shows it.
                Rectangle {
                    objectName: "familyMessagesUnread"
                    visible: messagesButton.unread > 0
                    implicitWidth: Math.max(20, unreadText.implicitWidth + 12)
                    implicitHeight: 20
                    radius: height / 2
                    color: Qt.rgba(0.7, 0.24, 0.14, 1)
                    Accessible.ignored: true
                    Text {
                        id: unreadText
                        anchors.centerIn: parent
                        text: messagesButton.unread
                        font.pixelSize: 11
                        font.bold: true
                        color: "white"
                    }
                }
            }
            onClicked: root.panel.openMessages()
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            visible: root.panel.linked
            color: root.palette.cardBorder
        }
        StorybookSectionHeader {
            objectName: "inviteHeader"
            Layout.fillWidth: true
            visible: root.panel.linked
            title: "邀请家长下棋"
            icon: "checkerboard.rectangle"
            color: root.palette.brandMint
        }

        RowLayout {
            visible: root.panel.showsInvitation
            spacing: 10
            StorybookText {
                text: "棋类"
                color: root.palette.inkPrimary
            }
            MenuPicker {
                objectName: "invitationGamePicker"
                Layout.preferredWidth: 180
                Accessible.name: "棋类"
                model: root.panel.gameTitles
                currentIndex: root.panel.invitationGame
                onActivated: index => root.panel.invitationGame = index
            }
        }
        RowLayout {
            visible: root.panel.showsInvitation && root.panel.showsGoSize
            spacing: 10
            StorybookText {
                text: "棋盘大小"
                color: root.palette.inkPrimary
            }
            MenuPicker {
                objectName: "goSizePicker"
                Layout.preferredWidth: 180
                Accessible.name: "棋盘大小"
                model: root.panel.goSizeTitles
                currentIndex: root.panel.invitationGoSize
                onActivated: index => root.panel.invitationGoSize = index
            }
        }
        StorybookSecondaryButton {
            objectName: "invitationButton"
            visible: root.panel.showsInvitation
            enabled: root.panel.inviteEnabled
            text: root.panel.inviteTitle
            onClicked: root.panel.sendInvitation()
        }
        StorybookText {
            objectName: "invitationNote"
            Layout.fillWidth: true
            visible: root.panel.showsInvitation && root.panel.showsWaitNote
            text: "家庭同步后就能发送邀请。"
            font.pixelSize: StorybookStyle.calloutSize
            wrapMode: Text.Wrap
            color: root.palette.inkSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
