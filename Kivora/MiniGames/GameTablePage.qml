import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The page of one board game: the header with the game's name, the archive of finished
// games for replay and the close button; without a table the ways to play (against the
// computer at a chosen difficulty, with the prize on offer); with one the table's status
// and its live web board.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool active: false
    property Trainer trainer: null
    property string profileID: ""
    property string kind: "gomoku"
    property var refreshWallet: function () {}
    readonly property GameTablePageModel model: pageModel

    GameTablePageModel {
        id: pageModel
        kind: root.kind
        trainer: root.trainer
        profileID: root.profileID
        active: root.active
        onWalletRefreshRequested: root.refreshWallet()
        onClosingChanged: closeQuestion !== "" ? closeConfirmation.open() : closeConfirmation.close()
        onReplayChanged: replaying ? replaySheet.open() : replaySheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        GamePageHeader {
            Layout.fillWidth: true
            icon: pageModel.symbol
            title: pageModel.title
            StorybookCompactButton {
                id: archiveButton
                objectName: "archiveMenuButton"
                visible: pageModel.archives.length > 0
                text: "往日棋局"
                Accessible.name: text
                onClicked: archiveMenu.popup(archiveButton, 0, archiveButton.height)
                StorybookMenu {
                    id: archiveMenu
                    Instantiator {
                        model: pageModel.archives
                        delegate: StorybookMenuItem {
                            required property string modelData
                            required property int index
                            text: modelData
                            Accessible.name: modelData
                            onTriggered: pageModel.showReplay(index)
                        }
                        onObjectAdded: (index, object) => archiveMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => archiveMenu.removeItem(object)
                    }
                }
            }
            StorybookCompactButton {
                objectName: "closeTableButton"
                visible: pageModel.hasRoom
                text: pageModel.closeTitle
                Accessible.name: text
                onClicked: pageModel.closeTable()
            }
        }
        StorybookText {
            objectName: "tableProblem"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: pageModel.problem !== ""
            Layout.fillWidth: true
            text: pageModel.problem
            color: "orange"
            wrapMode: Text.Wrap
        }

        // The ways to play while no table is open.
        ScrollView {
            id: chooserScroll
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            visible: !pageModel.hasRoom
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            StorybookCardSurface {
                x: 4
                y: 4
                width: chooserScroll.availableWidth - 8
                implicitHeight: chooser.implicitHeight + 40
                accent: root.kivoraPalette.brandMint
                cornerRadius: 18

                ColumnLayout {
                    id: chooser
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 16

                    RowLayout {
                        spacing: 16
                        Layout.fillWidth: true
                        BoardGameCover {
                            Layout.preferredWidth: 122
                            Layout.preferredHeight: 76
                            symbol: pageModel.symbol
                        }
                        ColumnLayout {
                            spacing: 8
                            Layout.fillWidth: true
                            StorybookText {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                Layout.fillWidth: true
                                text: pageModel.rules
                                color: root.kivoraPalette.inkSecondary
                                wrapMode: Text.Wrap
                            }
                            StorybookSegmentedPicker {
                                id: goSizePicker
                                objectName: "goSizePicker"
                                visible: pageModel.isGo
                                options: [0, 1, 2]
                                title: option => ["9 路", "13 路", "19 路"][option]
                                accent: root.kivoraPalette.brandMint
                                Accessible.name: "棋盘大小"
                                onActivated: option => { pageModel.goSize = option }
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: root.kivoraPalette.cardBorder
                    }
                    StorybookSectionHeader {
                        title: "单人挑战电脑"
                        icon: "desktopcomputer"
                        color: root.kivoraPalette.brandMint
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 14
                        StorybookSegmentedPicker {
                            id: difficultyPicker
                            objectName: "difficultyPicker"
                            options: [0, 1, 2]
                            title: option => ["低", "中", "高"][option]
                            accent: root.kivoraPalette.brandMint
                            Accessible.name: "电脑难度"
                            onActivated: option => { pageModel.difficulty = option }
                        }
                        StorybookPrimaryButton {
                            objectName: "playComputerButton"
                            text: "和电脑对战"
                            Accessible.name: text
                            onClicked: pageModel.openComputerTable()
                        }
                    }
                    GameTicketLabel {
                        objectName: "quoteLabel"
                        visible: pageModel.hasQuote
                        prize: pageModel.quote
                        settled: false
                        accomplishment: "胜局"
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: root.kivoraPalette.cardBorder
                    }
                    StorybookSectionHeader {
                        title: "和朋友一起玩"
                        icon: "person.2.fill"
                        color: root.kivoraPalette.brandWarm
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        StorybookSecondaryButton {
                            objectName: "inviteBrowserFriendButton"
                            text: "邀请浏览器好友"
                            Accessible.name: text
                            Accessible.description: pageModel.tunnelMissing
                            enabled: pageModel.tunnelMissing === ""
                            onClicked: pageModel.openFriendTable(true)
                        }
                        StorybookSecondaryButton {
                            objectName: "localNetworkTableButton"
                            text: "同一局域网对战"
                            Accessible.name: text
                            onClicked: pageModel.openFriendTable(false)
                        }
                    }
                    StorybookText {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: "朋友在远处，选「邀请浏览器好友」把链接发给对方。在一起时，连上同一个 Wi-Fi，选「同一局域网对战」让朋友扫码入座。"
                        color: root.kivoraPalette.inkSecondary
                        wrapMode: Text.Wrap
                    }
                    // Selectable, so that the parents can copy the download address.
                    TextEdit {
                        objectName: "tunnelMissingText"
                        visible: pageModel.tunnelMissing !== ""
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: "「邀请浏览器好友」在这台电脑上暂不可用。" + pageModel.tunnelMissing
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        color: root.kivoraPalette.inkSecondary
                        wrapMode: TextEdit.Wrap
                    }
                }
            }
        }

        // The open table: its status, then its board.
        TableStatusPanel {
            visible: pageModel.hasRoom
            Layout.fillWidth: true
            model: pageModel
        }
        Loader {
            id: liveBoard
            objectName: "liveBoard"
            active: pageModel.hasRoom && pageModel.board !== ""
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The board knows its game from its first moment, so it loads that game's page only.
            Component.onCompleted: setSource("qrc:/qt/qml/Kivora/BoardTable/JunqiBoard.qml", { kind: pageModel.kind })
            onLoaded: {
                item.kind = Qt.binding(() => pageModel.kind)
                item.connected = Qt.binding(() => root.active)
                item.history = false
                // The board follows the table's page state itself.
                item.table = pageModel
            }
        }
        Item {
            visible: pageModel.hasRoom && !liveBoard.active
            Layout.fillHeight: true
        }
    }

    Binding {
        target: difficultyPicker
        property: "selection"
        value: pageModel.difficulty
    }
    Binding {
        target: goSizePicker
        property: "selection"
        value: pageModel.goSize
    }

    StorybookDialog {
        id: closeConfirmation
        objectName: "closeConfirmation"
        anchors.centerIn: parent
        modal: true
        title: pageModel.closeQuestion
        message: "双方会离开当前棋桌，已完成的对局仍可复盘。"
        onClosed: pageModel.cancelClose()
        buttons: [
            StorybookSecondaryButton {
                text: "取消"
                Accessible.name: text
                onClicked: closeConfirmation.close()
            },
            StorybookPrimaryButton {
                objectName: "confirmCloseButton"
                text: "关闭棋桌"
                Accessible.name: text
                onClicked: pageModel.confirmClose()
            }
        ]
    }

    StorybookSheet {
        id: replaySheet
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        objectName: "replaySheet"
        anchors.centerIn: parent
        width: Math.max(550, Math.min(root.width - 20, 900))
        height: Math.max(600, Math.min(root.height - 20, 900))
        onClosed: pageModel.endReplay()
        background: Rectangle {
            radius: 18
            color: root.kivoraPalette.card
            border.color: root.kivoraPalette.cardBorder
        }
        contentItem: ColumnLayout {
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                StorybookText {
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: pageModel.replayLabel
                    color: root.kivoraPalette.inkPrimary
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
                StorybookCompactButton {
                    objectName: "replayDoneButton"
                    text: "完成"
                    Accessible.name: text
                    onClicked: replaySheet.close()
                }
            }
            Loader {
                objectName: "replayBoard"
                active: replaySheet.visible
                Layout.fillWidth: true
                Layout.fillHeight: true
                Component.onCompleted: setSource("qrc:/qt/qml/Kivora/BoardTable/JunqiBoard.qml",
                                                 { kind: pageModel.kind, history: true })
                onLoaded: {
                    item.kind = pageModel.kind
                    item.state = Qt.binding(() => pageModel.replayBoard)
                    item.connected = true
                    item.history = true
                }
            }
        }
    }
}
