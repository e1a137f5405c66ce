import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The page of "数独": without a puzzle the rules, the difficulty, its offer and the start
// button; with one the board (click a cell, then type 1–9, arrows move, Delete erases)
// beside a side panel, or above it when the page is narrower than 640 points.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool active: false
    property Trainer trainer: null
    property var refreshWallet: function () {}
    readonly property SudokuPageModel model: pageModel
    readonly property bool wide: width >= 640

    SudokuPageModel {
        id: pageModel
        trainer: root.trainer
        active: root.active
        onWalletRefreshRequested: root.refreshWallet()
        onFocusBoardRequested: if (root.active) board.forceActiveFocus()
        onChoosingChanged: choosing ? newPuzzleSheet.open() : newPuzzleSheet.close()
    }

    ScrollView {
        id: scroll
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        anchors.fill: parent
        contentWidth: availableWidth

        Item {
            width: scroll.availableWidth
            implicitHeight: column.implicitHeight + 40

            ColumnLayout {
                id: column
                width: Math.min(parent.width - 40, 900)
                x: (parent.width - width) / 2
                y: 20
                spacing: 16

                GamePageHeader {
                    Layout.fillWidth: true
                    icon: MiniGameCatalog.symbol("sudoku")
                    title: "数独"
                    StorybookText {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        visible: pageModel.hasGame
                        text: ["低", "中", "高"][pageModel.gameDifficulty] + "难度"
                        color: root.kivoraPalette.inkSecondary
                    }
                    StorybookCompactButton {
                        objectName: "newPuzzle"
                        visible: pageModel.hasGame
                        text: "换一题…"
                        focusPolicy: Qt.TabFocus
                        onClicked: pageModel.askNewPuzzle()
                    }
                }
                StorybookText {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "pageProblem"
                    visible: pageModel.problem !== ""
                    Layout.fillWidth: true
                    text: pageModel.problem
                    color: "red"
                    wrapMode: Text.Wrap
                }
                StorybookCard {
                    visible: !pageModel.hasGame
                    accent: root.kivoraPalette.brandMint
                    padding: 14
                    RowLayout {
                        width: parent.width
                        spacing: 24
                        BoardGameCover {
                            Layout.preferredWidth: 180
                            Layout.preferredHeight: 120
                            symbol: MiniGameCatalog.symbol("sudoku")
                        }
                        ColumnLayout {
                            Layout.minimumWidth: 238
                            Layout.maximumWidth: 290
                            spacing: 14
                            StorybookText {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                Layout.fillWidth: true
                                text: "将 1 至 9 填入空格，每行、每列和每个九宫格内的数字都只能出现一次。"
                                color: root.kivoraPalette.inkPrimary
                                wrapMode: Text.Wrap
                            }
                            SudokuChooser {
                                model: pageModel
                            }
                        }
                    }
                }
                GridLayout {
                    visible: pageModel.hasGame
                    Layout.fillWidth: true
                    columns: root.wide ? 2 : 1
                    columnSpacing: 20
                    rowSpacing: 16

                    SudokuBoard {
                        id: board
                        objectName: "sudokuBoard"
                        Layout.fillWidth: true
                        Layout.preferredHeight: width
                        Layout.maximumHeight: Math.max(280, root.height - 140)
                        Layout.alignment: Qt.AlignTop
                        activeFocusOnTab: true
                        cells: pageModel.cells
                        clues: pageModel.clues
                        repeated: pageModel.repeated
                        selected: pageModel.selected
                        onSelect: index => pageModel.select(index)
                        Keys.onPressed: event => {
                            event.accepted = pageModel.handleKey(event.key, event.modifiers, event.text)
                        }
                    }
                    StorybookCard {
                        Layout.fillWidth: !root.wide
                        Layout.preferredWidth: root.wide ? 200 : -1
                        Layout.alignment: Qt.AlignTop
                        accent: root.kivoraPalette.brandMint
                        padding: 14
                        SudokuSidePanel {
                            width: parent.width
                            model: pageModel
                            wide: root.wide
                        }
                    }
                }
            }
        }
    }

    StorybookSheet {
        id: newPuzzleSheet
        objectName: "newPuzzleSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 24
        width: 360
        onClosed: pageModel.choosing = false
        background: Rectangle {
            radius: 18
            color: root.kivoraPalette.card
            border.color: root.kivoraPalette.cardBorder
        }
        contentItem: ColumnLayout {
            spacing: 16
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "开始新数独"
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
            }
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: pageModel.hasGame && !pageModel.solved
                Layout.fillWidth: true
                text: "开始新题会替换当前题目和填数进度。"
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
            SudokuChooser {
                model: pageModel
            }
            StorybookCompactButton {
                objectName: "cancelNewPuzzle"
                text: "取消"
                onClicked: pageModel.choosing = false
            }
        }
    }
}
