import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames
import "RainColors.js" as RainColors

// The card over the letter-rain field: the start card without a round (how to play, the
// difficulty, the target or the practice line, the best score and "开始游戏"), the pause
// card while paused, the result card once the round is over.
Item {
    id: root

    required property LetterRainPageModel model
    required property LetterRainSession session
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    readonly property int phase: session ? session.phase : LetterRainSession.None
    readonly property int chosenDifficulty: session ? session.difficulty : Difficulty.Low

    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight
    visible: !session || phase !== LetterRainSession.Playing

    StorybookCard {
        id: card
        objectName: "letterRainCard"
        width: Math.min(360, root.parent ? root.parent.width - 24 : 360)
        anchors.centerIn: parent
        accent: root.kivoraPalette.brandMint
        padding: 14

        ColumnLayout {
            width: parent.width
            spacing: 12

            // Start card.
            Row {
                visible: root.phase === LetterRainSession.None
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Accessible.ignored: true
                Repeater {
                    model: ["A", "B", "C"]
                    RainKey {
                        required property string modelData
                        required property int index
                        letter: modelData
                        color: RainColors.at(index)
                        size: 36
                    }
                }
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.phase === LetterRainSession.None
                text: "在字母落地前，按下对应的字母键。"
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.phase === LetterRainSession.None
                text: "击中得 1 分，漏掉 3 个字母就结束。"
                color: root.kivoraPalette.inkSecondary
            }
            StorybookSegmentedPicker {
                id: picker
                objectName: "letterRainDifficulty"
                visible: root.phase === LetterRainSession.None
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 215
                options: [0, 1, 2]
                title: option => ["低", "中", "高"][option]
                accent: root.kivoraPalette.brandMint
                Accessible.name: "难度"
                onActivated: option => { root.session.difficulty = option }
            }
            Binding {
                target: picker
                property: "selection"
                value: root.chosenDifficulty
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "letterRainTarget"
                visible: root.phase === LetterRainSession.None && root.chosenDifficulty !== Difficulty.Low
                text: "击中 " + (root.chosenDifficulty === Difficulty.Medium ? 20 : 30) + " 个，准确率至少 80%"
                font.pixelSize: StorybookStyle.calloutSize
            }
            GameTicketLabel {
                objectName: "letterRainQuote"
                visible: root.phase === LetterRainSession.None && root.chosenDifficulty !== Difficulty.Low && root.model.hasQuote
                prize: root.model.quote
                accomplishment: "达标"
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.phase === LetterRainSession.None && root.chosenDifficulty === Difficulty.Low
                text: "低难度练习局 · 0 张心愿券"
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "letterRainBest"
                visible: root.phase === LetterRainSession.None
                text: "本难度最高 " + root.model.best + " 分"
                font.pixelSize: StorybookStyle.calloutSize
            }
            StorybookPrimaryButton {
                objectName: "startLetterRain"
                visible: root.phase === LetterRainSession.None
                Layout.alignment: Qt.AlignHCenter
                text: "开始游戏"
                color: root.kivoraPalette.brandPrimary
                onClicked: root.model.start()
            }

            // Pause card.
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.phase === LetterRainSession.Paused
                text: "已暂停"
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
            }
            StorybookPrimaryButton {
                objectName: "resumeLetterRain"
                visible: root.phase === LetterRainSession.Paused
                Layout.alignment: Qt.AlignHCenter
                text: "继续游戏"
                color: root.kivoraPalette.brandPrimary
                onClicked: root.model.resume()
            }

            // Result card.
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.phase === LetterRainSession.Finished
                text: "本局结束"
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "letterRainScore"
                visible: root.phase === LetterRainSession.Finished
                text: (root.session ? root.session.hits : 0) + " 分"
                font.pixelSize: 38
                font.bold: true
            }
            CentredText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.phase === LetterRainSession.Finished
                text: "准确率 " + root.model.accuracyText + "　·　本难度最高 " + root.model.best + " 分"
            }
            GameTicketLabel {
                objectName: "letterRainPrize"
                visible: root.phase === LetterRainSession.Finished && root.session.hasPrize
                prize: root.session ? root.session.prize : ({})
                settled: true
                accomplishment: "达标"
            }
            RowLayout {
                visible: root.phase === LetterRainSession.Finished
                Layout.alignment: Qt.AlignHCenter
                StorybookCompactButton {
                    objectName: "changeLetterRainDifficulty"
                    text: "更换难度"
                    enabled: root.session && root.session.hasPrize
                    onClicked: root.model.changeDifficulty()
                }
                StorybookPrimaryButton {
                    objectName: "againLetterRain"
                    text: "再来一局"
                    color: root.kivoraPalette.brandPrimary
                    enabled: root.session && root.session.hasPrize
                    onClicked: root.model.start()
                }
            }
        }
    }

    component CentredText: StorybookText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.bodySize
    }
}
