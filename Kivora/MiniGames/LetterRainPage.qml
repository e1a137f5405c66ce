import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames
import Kivora.Typing

// The page of "字母雨": letters fall down eight lanes and the child types each before it
// lands. The header shows the round's difficulty and "暂停"; the status row the score,
// the accuracy and the lives; the field the falling letters or the start, pause and
// result cards. Keys are taken only while a round is playing in the selected tab.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool active: false
    property Trainer trainer: null
    property var refreshWallet: function () {}
    property LetterRainSession session: null
    readonly property LetterRainPageModel model: pageModel

    LetterRainPageModel {
        id: pageModel
        trainer: root.trainer
        session: root.session
        active: root.active
        reduceMotion: EnvironmentValues.reduceMotion
        onWalletRefreshRequested: root.refreshWallet()
    }
    Component.onDestruction: pageModel.leave()

    // The round's clock steps with the window's frames, so the letters move on every frame.
    FrameAnimation {
        running: pageModel.running
        onTriggered: pageModel.step()
    }

    Loader {
        // Takes the letter keys from the window only while a round is playing here.
        active: pageModel.running
        sourceComponent: KeyCapture {
            preserveCase: false
            homeKeySample: false
            letterGame: true
            onInput: (key, isRepeat) => pageModel.pressLetter(key, isRepeat)
            onBlur: pageModel.pause()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        GamePageHeader {
            Layout.fillWidth: true
            icon: MiniGameCatalog.symbol("letterRain")
            title: "字母雨"
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.session !== null && root.session.hasRound
                text: root.session ? ["低", "中", "高"][root.session.roundDifficulty] + "难度" : ""
                color: root.kivoraPalette.inkSecondary
            }
            StorybookCompactButton {
                objectName: "pauseLetterRain"
                visible: root.session !== null && root.session.phase === LetterRainSession.Playing
                text: "暂停"
                focusPolicy: Qt.TabFocus
                onClicked: pageModel.pause()
            }
        }
        RowLayout {
            visible: pageModel.problem !== ""
            Layout.fillWidth: true
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "pageProblem"
                Layout.fillWidth: true
                text: pageModel.problem
                color: "red"
                wrapMode: Text.Wrap
            }
            StorybookCompactButton {
                objectName: "retryLetterRain"
                text: "重试"
                onClicked: pageModel.retry()
            }
        }
        RowLayout {
            objectName: "letterRainStatus"
            visible: root.session !== null && root.session.hasRound
            Layout.fillWidth: true
            spacing: 18
            StatusLabel {
                objectName: "letterRainHits"
                symbol: "scope"
                text: (root.session ? root.session.hits : 0) + " 分"
            }
            StatusLabel {
                objectName: "letterRainAccuracy"
                symbol: "target"
                text: "准确率 " + pageModel.accuracyText
            }
            Item { Layout.fillWidth: true }
            Row {
                spacing: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: "剩余 " + (root.session ? root.session.lives : 0) + " 条命"
                Repeater {
                    model: 3
                    SymbolIcon {
                        required property int index
                        readonly property bool alive: root.session !== null && index < root.session.lives
                        name: alive ? "heart.fill" : "heart"
                        size: 18
                        color: alive ? "hotpink" : root.kivoraPalette.inkSecondary
                    }
                }
            }
        }
        Item {
            objectName: "letterRainField"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            RainField {
                anchors.fill: parent
            }
            RainFieldLayer {
                objectName: "letterRainFieldLayer"
                anchors.fill: parent
                visible: root.session !== null && root.session.hasRound
                Accessible.ignored: !(root.session && root.session.phase === LetterRainSession.Playing)
                drops: root.session ? root.session.drops : []
                gameTime: root.session ? root.session.gameTime : 0
                difficulty: root.session ? root.session.roundDifficulty : Difficulty.Low
                bursts: pageModel.bursts
                uptime: pageModel.uptime
            }
            LetterRainCards {
                anchors.fill: parent
                model: pageModel
                session: root.session
            }
        }
    }

    component StatusLabel: Row {
        property string symbol
        property string text
        spacing: 5
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: parent.symbol
            size: 17
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.headlineSize
            font.bold: true
        }
    }
}
