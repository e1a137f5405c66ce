import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The page of "华容道": difficulty and level, the tray (drag a piece, or select it and use
// the arrow keys or W A S D) and the side panel; the panel goes under the board when the
// page is narrower than 600 points.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool active: false
    property Trainer trainer: null
    property var refreshWallet: function () {}
    readonly property HuarongPageModel model: pageModel
    readonly property bool wide: width >= 600

    HuarongPageModel {
        id: pageModel
        trainer: root.trainer
        active: root.active
        onWalletRefreshRequested: root.refreshWallet()
        onFocusBoardRequested: if (root.active) board.forceActiveFocus()
        onConfirmRestartChanged: if (confirmRestart) restartSheet.open()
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
            implicitHeight: column.implicitHeight + 36

            ColumnLayout {
                id: column
                width: Math.min(parent.width - 36, 660)
                x: (parent.width - width) / 2
                y: 18
                spacing: 14

                GamePageHeader {
                    Layout.fillWidth: true
                    icon: MiniGameCatalog.symbol("huarong")
                    title: "华容道"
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
                    spacing: 14
                    difficulty: pageModel.difficulty
                    levels: pageModel.levels
                    levelID: pageModel.levelID
                    onDifficultyChosen: difficulty => pageModel.chooseDifficulty(difficulty)
                    onLevelChosen: levelID => pageModel.chooseLevel(levelID)
                }
                GridLayout {
                    visible: pageModel.hasGame
                    Layout.fillWidth: true
                    columns: root.wide ? 2 : 1
                    columnSpacing: 18
                    rowSpacing: 12

                    HuarongBoard {
                        id: board
                        objectName: "huarongBoard"
                        Layout.fillWidth: true
                        Layout.maximumWidth: 380
                        Layout.preferredHeight: implicitHeight
                        Layout.alignment: Qt.AlignTop | Qt.AlignHCenter
                        height: implicitHeight
                        model: pageModel
                        activeFocusOnTab: true
                        Keys.onPressed: event => { event.accepted = pageModel.handleKey(event.key, event.modifiers) }
                    }
                    StorybookCard {
                        Layout.fillWidth: true
                        Layout.maximumWidth: root.wide ? 260 : 380
                        Layout.alignment: Qt.AlignTop
                        accent: root.kivoraPalette.brandMint
                        padding: 14
                        HuarongSidePanel {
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
        message: "当前步数将清零，个人最佳会保留。"
        onRestart: pageModel.restart()
        onClosed: pageModel.confirmRestart = false
    }
}
