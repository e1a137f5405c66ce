import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.LogicGames

// The page of one logic puzzle in the mini-game area: the difficulty and level pickers,
// the board of the current level and a side panel with the rules and progress, the prize
// of the level, the next step and the restart. Only the page of the selected tab is
// `active`; the store applies, saves and settles every move.
Item {
    id: root

    // A LogicGameKind case: 0 animal seats, 1 mirror light, 2 fruit code, 3 nonogram.
    property int kind: LogicGameKinds.Seating
    // The signed-in child's training store (the learning window's model).
    property var store: null
    property bool active: false
    // Makes the learning window read the wallet totals again.
    property var refreshWallet: function () {}

    readonly property alias page: page
    readonly property alias restartConfirmation: confirmation
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool wide: width >= 680

    LogicGamePageModel {
        id: page
        kind: root.kind
        store: root.store
        active: root.active
        onRefreshWallet: root.refreshWallet()
    }

    ScrollView {
        id: scroll
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Item {
            width: scroll.availableWidth
            implicitHeight: content.implicitHeight + 40

            Column {
                id: content
                objectName: "logicPageColumn"
                width: Math.min(parent.width, 950) - 40
                x: (parent.width - Math.min(parent.width, 950)) / 2 + 20
                y: 20
                spacing: 16

                Row {
                    spacing: 10
                    StorybookIconMedallion {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: page.symbol
                        color: root.kivoraPalette.brandMint
                        size: 36
                    }
                    StorybookText {
                        objectName: "logicPageTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.title
                        font.pixelSize: StorybookStyle.titleSize
                        font.bold: true
                        color: root.kivoraPalette.inkPrimary
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                }

                StorybookText {
                    objectName: "logicProblem"
                    visible: page.problem !== ""
                    width: content.width
                    text: page.problem
                    textFormat: Text.PlainText
                    color: "red"
                    wrapMode: Text.Wrap
                }

                Flow {
                    visible: page.hasRound
                    width: content.width
                    spacing: 14

                    StorybookSegmentedPicker {
                        objectName: "difficultyPicker"
                        options: [0, 1, 2]
                        title: option => page.difficultyTitles[option]
                        selection: page.round.difficulty
                        accent: root.kivoraPalette.brandMint
                        Accessible.name: "难度"
                        onActivated: option => page.chooseDifficulty(option)
                    }

                    Row {
                        visible: page.levelTitles.length > 0
                        spacing: 8
                        StorybookText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "关卡"
                            color: root.kivoraPalette.inkSecondary
                            Accessible.ignored: true
                        }
                        MenuPicker {
                            objectName: "levelPicker"
                            model: page.levelTitles
                            currentIndex: page.round.level - 1
                            implicitContentWidthPolicy: ComboBox.WidestText
                            Accessible.name: "关卡"
                            onActivated: index => page.chooseLevel(index + 1)
                        }
                    }
                }

                Grid {
                    id: playArea
                    objectName: "logicPlayArea"
                    visible: page.hasRound
                    columns: root.wide ? 2 : 1
                    spacing: 16
                    readonly property real panelWidth: root.wide ? Math.min(232, content.width / 3) : content.width
                    readonly property real boardWidth: root.wide ? content.width - panelWidth - spacing : content.width

                    Loader {
                        id: boardLoader
                        objectName: "logicBoard"
                        width: playArea.boardWidth
                        height: item ? item.implicitHeight : 0
                        // A round with another id builds a fresh board, whose own view state starts again.
                        readonly property string roundID: page.round.id
                        onRoundIDChanged: reload()
                        Component.onCompleted: reload()
                        enabled: !(page.round.won && (page.round.kind === LogicGameKinds.Seating || page.round.kind === LogicGameKinds.Mirrors))

                        function reload() {
                            sourceComponent = undefined
                            if (page.hasRound)
                                sourceComponent = [seatsBoard, mirrorsBoard, codeBoard, nonogramBoard][page.round.kind]
                        }
                    }

                    StorybookCardSurface {
                        id: sidePanel
                        objectName: "logicSidePanel"
                        width: playArea.panelWidth
                        height: panelColumn.implicitHeight + 28
                        accent: root.kivoraPalette.brandMint
                        cornerRadius: 18

                        Column {
                            id: panelColumn
                            x: 14
                            y: 14
                            width: sidePanel.width - 28
                            spacing: 12

                            Image {
                                objectName: "logicCover"
                                visible: root.wide
                                width: parent.width
                                height: width / 2.1
                                source: "images/LogicCover" + ["Seating", "Mirrors", "CodeBreaker", "Nonogram"][root.kind] + ".svg"
                                sourceSize: Qt.size(width * 2, height * 2)
                                fillMode: Image.PreserveAspectFit
                                Accessible.ignored: true
                            }

                            LogicStatusPanel {
                                width: parent.width
                                round: page.round
                                play: move => page.play(move)
                            }

                            GameTicketLabel {
                                objectName: "logicTicket"
                                visible: page.ticketText !== ""
                                width: parent.width
                                text: page.ticketText
                                settled: page.ticketSettled
                            }

                            StorybookPrimaryButton {
                                objectName: "nextStepButton"
                                visible: page.nextStepText !== ""
                                text: page.nextStepText
                                color: root.kivoraPalette.brandPrimary
                                onClicked: page.nextStep()
                            }

                            StorybookCompactButton {
                                objectName: "restartButton"
                                text: page.restartText
                                onClicked: page.requestRestart()
                            }
                        }
                    }
                }
            }
        }
    }

    GameRestartConfirmation {
        id: confirmation
        objectName: "restartConfirmation"
        title: page.restartQuestion
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 440)
        visible: page.confirmRestart
        restart: () => page.confirmedRestart()
        onClosed: page.confirmRestart = false
    }

    Component {
        id: seatsBoard
        AnimalSeatsBoard {
            width: boardLoader.width
            round: page.round
            play: move => page.play(move)
        }
    }
    Component {
        id: mirrorsBoard
        MirrorLightBoard {
            width: boardLoader.width
            round: page.round
            play: move => page.play(move)
        }
    }
    Component {
        id: codeBoard
        FruitCodeBoard {
            width: boardLoader.width
            round: page.round
            play: move => page.play(move)
        }
    }
    Component {
        id: nonogramBoard
        NonogramBoard {
            width: boardLoader.width
            round: page.round
            finished: page.round.won
            play: move => page.play(move)
        }
    }
}
