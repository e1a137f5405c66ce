import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.LogicGames
import Kivora.MiniGames

// The games page of the learning window: a strip of open game tabs over layers, one for
// the shelf and one per open game. Only the selected layer is shown and usable; the
// others stay alive, hidden, so a game keeps its state while the child looks elsewhere.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The tab state the learning window keeps.
    property GameTabs tabs: null
    // The learning window's model: the child's training database and the wallet refresh.
    property Trainer trainer: null
    property string profileID: ""
    property string overviewError: ""
    // The board-table host's network problem and the kinds with an open table.
    property string hostProblem: ""
    property var currentTables: []
    property var refreshWallet: function () {}

    readonly property var openedKinds: tabs ? tabs.opened : []
    readonly property string selectedKind: tabs ? tabs.selected : ""

    // The page of each kind, by the catalogue's page, loaded by address when its tab first
    // opens: a game's QML types load with it, not with the shelf.
    function pageFor(kind) {
        switch (MiniGameCatalog.pageOf(kind)) {
        case MiniGameCatalog.Board:
            return "qrc:/qt/qml/Kivora/MiniGames/GameTablePage.qml"
        case MiniGameCatalog.LetterRain:
            return "qrc:/qt/qml/Kivora/MiniGames/LetterRainPage.qml"
        case MiniGameCatalog.Sudoku:
            return "qrc:/qt/qml/Kivora/MiniGames/SudokuPage.qml"
        case MiniGameCatalog.Sokoban:
            return "qrc:/qt/qml/Kivora/MiniGames/SokobanPage.qml"
        case MiniGameCatalog.Huarong:
            return "qrc:/qt/qml/Kivora/MiniGames/HuarongPage.qml"
        case MiniGameCatalog.Logic:
            return "qrc:/qt/qml/Kivora/LogicGames/LogicGamePage.qml"
        }
        return ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        WorkspaceTabBar {
            objectName: "gameTabBar"
            visible: root.openedKinds.length > 0
            Layout.fillWidth: true
            catalogTitle: "小游戏"
            catalogIcon: "gamecontroller.fill"
            catalogIdentifier: "gameCatalogTab"
            items: root.openedKinds.map(kind => ({ id: kind, title: MiniGameCatalog.title(kind),
                                                  icon: MiniGameCatalog.symbol(kind) }))
            selected: root.selectedKind
            onCatalog: root.tabs.showShelf()
            onOpen: kind => root.tabs.open(kind)
            onClose: kind => root.tabs.close(kind)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: shelfLayer
                objectName: "shelfLayer"
                readonly property bool active: root.selectedKind === ""
                anchors.fill: parent
                visible: active
                enabled: active
                Accessible.ignored: !active

                DiagonalGradientFill {
                    anchors.fill: parent
                    colors: [root.kivoraPalette.canvasGradientTop, root.kivoraPalette.canvasGradientBottom]
                }
                ScrollView {
                    id: shelfScroll
                    // A focus scope, which would report the keyboard's focus as an unnamed panel
                    // beside the control that has it.
                    Accessible.ignored: true
                    objectName: "shelfScroll"
                    anchors.fill: parent
                    contentWidth: availableWidth
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded

                    Item {
                        width: shelfScroll.availableWidth
                        implicitHeight: shelfColumn.implicitHeight + 40

                        ColumnLayout {
                            id: shelfColumn
                            width: Math.min(parent.width, 1000) - 40
                            x: (parent.width - width) / 2
                            y: 20
                            spacing: 14

                            GameShelf {
                                Layout.fillWidth: true
                                currentTables: root.currentTables
                                onOpen: kind => root.tabs.open(kind)
                            }
                            StorybookText {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                objectName: "hostProblem"
                                visible: root.hostProblem !== ""
                                Layout.fillWidth: true
                                text: root.hostProblem
                                color: "orange"
                                wrapMode: Text.Wrap
                            }
                            StorybookText {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                objectName: "shelfOverviewError"
                                visible: root.overviewError !== ""
                                Layout.fillWidth: true
                                text: root.overviewError
                                color: root.kivoraPalette.inkSecondary
                                font.pixelSize: StorybookStyle.calloutSize
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            Repeater {
                model: root.openedKinds

                Loader {
                    required property string modelData
                    readonly property bool pageActive: root.selectedKind === modelData

                    objectName: "gameLayer_" + modelData
                    anchors.fill: parent
                    visible: pageActive
                    enabled: pageActive
                    // A focus scope, which would report the keyboard's focus as an unnamed node
                    // beside the game's control that has it; its page is read as the tab's own.
                    Accessible.ignored: true
                    Component.onCompleted: {
                        const address = root.pageFor(modelData)
                        if (address === "")
                            return
                        // Letter rain plays the session the tabs keep from its first moment; a
                        // board table knows its game from its first moment.
                        const page = MiniGameCatalog.pageOf(modelData)
                        if (page === MiniGameCatalog.LetterRain)
                            setSource(address, { session: root.tabs ? root.tabs.letterRain : null })
                        else if (page === MiniGameCatalog.Board)
                            setSource(address, { kind: MiniGameCatalog.inner(modelData) })
                        else
                            setSource(address, {})
                    }
                    onLoaded: {
                        if (MiniGameCatalog.pageOf(modelData) === MiniGameCatalog.LetterRain)
                            item.session = Qt.binding(() => root.tabs ? root.tabs.letterRain : null)
                        item.active = Qt.binding(() => pageActive)
                        item.refreshWallet = Qt.binding(() => root.refreshWallet)
                        // A board table takes its child; the logic page its puzzle and the child's store.
                        if (MiniGameCatalog.pageOf(modelData) === MiniGameCatalog.Board) {
                            item.profileID = Qt.binding(() => root.profileID)
                            item.trainer = Qt.binding(() => root.trainer)
                        } else if (MiniGameCatalog.pageOf(modelData) === MiniGameCatalog.Logic) {
                            item.kind = LogicGameKinds.fromID(MiniGameCatalog.inner(modelData))
                            item.store = Qt.binding(() => root.trainer)
                        } else {
                            item.trainer = Qt.binding(() => root.trainer)
                        }
                    }
                }
            }
        }
    }
}
