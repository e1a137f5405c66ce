import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The page of "推箱子": difficulty and level, the map (arrow keys or W A S D move the
// rabbit), and the side panel with the counts, the hint, the direction pad, undo,
// restart (asked first while unsolved), the prize and the next level.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool active: false
    property Trainer trainer: null
    property var refreshWallet: function () {}
    readonly property SokobanPageModel model: pageModel

    SokobanPageModel {
        id: pageModel
        trainer: root.trainer
        active: root.active
        onWalletRefreshRequested: root.refreshWallet()
        onFocusBoardRequested: if (root.active) board.forceActiveFocus()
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
                width: Math.min(parent.width - 40, 920)
                x: (parent.width - width) / 2
                y: 20
                spacing: 16

                GamePageHeader {
                    Layout.fillWidth: true
                    icon: MiniGameCatalog.symbol("sokoban")
                    title: "推箱子"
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
                LevelChooser {
                    visible: pageModel.hasGame
                    difficulty: pageModel.difficulty
                    levels: pageModel.levels
                    levelID: pageModel.levelID
                    onDifficultyChosen: difficulty => pageModel.chooseDifficulty(difficulty)
                    onLevelChosen: levelID => pageModel.chooseLevel(levelID)
                }
                RowLayout {
                    visible: pageModel.hasGame
                    Layout.fillWidth: true
                    spacing: 16

                    Item {
                        id: board
                        objectName: "sokobanBoard"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: boardView.implicitHeight
                        activeFocusOnTab: true
                        Keys.onPressed: event => { event.accepted = pageModel.handleKey(event.key, event.modifiers) }

                        SokobanBoard {
                            id: boardView
                            width: parent.width
                            height: implicitHeight
                            model: pageModel
                        }
                        MouseArea {
                            anchors.fill: parent
                            onPressed: board.forceActiveFocus()
                        }
                    }
                    StorybookCard {
                        Layout.preferredWidth: 234
                        Layout.fillWidth: false
                        Layout.alignment: Qt.AlignTop
                        accent: root.kivoraPalette.brandMint
                        padding: 14
                        SokobanSidePanel {
                            width: parent.width
                            model: pageModel
                        }
                    }
                }
            }
        }
    }

    GameRestartConfirmation {
        id: restartSheet
        title: "从头开始这一关？"
        message: "当前步数将清零，最佳纪录会保留。"
        onRestart: pageModel.restart()
        onClosed: pageModel.confirmRestart = false
    }
    Connections {
        target: pageModel
        function onConfirmRestartChanged() {
            if (pageModel.confirmRestart)
                restartSheet.open()
        }
    }
}
