import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// Who plays at the open table and what it waits for: at a computer table the computer's
// difficulty and the prize of the last finished game, at another table what its guest
// seat waits for.
ColumnLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property GameTablePageModel model: null

    spacing: 8

    RowLayout {
        visible: root.model && root.model.computerLabel !== ""
        spacing: 12
        // The row holds the prize line's room from the game's start, so the board under it
        // stays where it is when a finished game's prize appears.
        Layout.minimumHeight: prizeRoom.implicitHeight
        SymbolLine {
            objectName: "computerLabel"
            symbol: "desktopcomputer"
            color: root.kivoraPalette.brandMint
            text: root.model ? root.model.computerLabel : ""
        }
        GameTicketLabel {
            objectName: "tablePrize"
            visible: root.model && root.model.hasPrize
            Layout.fillWidth: false
            prize: root.model ? root.model.prize : ({})
            settled: true
            accomplishment: "胜局"
        }
        // Never shown: measures the room of a paid prize line, the tallest it gets.
        GameTicketLabel {
            id: prizeRoom
            visible: false
            prize: ({ amount: 1, reason: "胜局" })
            settled: true
            accomplishment: "胜局"
        }
    }
    // A friends' table with its link and a free guest seat: the invitation.
    RowLayout {
        objectName: "tableInvitation"
        visible: root.model !== null && root.model.inviting
        spacing: 16
        Layout.fillWidth: true
        Image {
            objectName: "invitationCode"
            visible: source !== ""
            source: root.model ? root.model.qrCode : ""
            smooth: false
            Layout.preferredWidth: 112
            Layout.preferredHeight: 112
            Accessible.role: Accessible.Graphic
            Accessible.name: "好友入座二维码"
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.model ? root.model.invitationText : ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "invitationLink"
                text: root.model ? root.model.link : ""
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.pixelSize: 12
                color: root.kivoraPalette.inkSecondary
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                spacing: 8
                StorybookSecondaryButton {
                    objectName: "shareInvitationButton"
                    text: "分享邀请"
                    Accessible.name: text
                    onClicked: root.model.shareLink(root.model.link)
                }
                StorybookSecondaryButton {
                    objectName: "copyInvitationButton"
                    text: "复制邀请链接"
                    Accessible.name: text
                    onClicked: root.model.copyLink()
                }
            }
        }
    }
    // A network failure, with the way to start the table's hosting again.
    StorybookText {
        objectName: "tableNetworkProblem"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.model !== null && !root.model.inviting && root.model.lanProblem !== ""
        text: root.model ? root.model.lanProblem : ""
        color: root.kivoraPalette.inkSecondary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    StorybookSecondaryButton {
        objectName: "reconnectTableButton"
        visible: root.model !== null && !root.model.inviting && root.model.lanProblem !== ""
        text: "重新连接棋桌"
        Accessible.name: text
        onClicked: root.model.reconnect()
    }
    StorybookText {
        objectName: "tableWaiting"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: text !== ""
        text: root.model ? root.model.waitingText : ""
        color: root.kivoraPalette.inkSecondary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    StorybookSecondaryButton {
        objectName: "resumeLinkButton"
        visible: root.model !== null && root.model.resumeLink !== "" && root.model.waitingText !== ""
        text: "给原好友分享续局链接"
        Accessible.name: text
        onClicked: root.model.shareLink(root.model.resumeLink)
    }
}
