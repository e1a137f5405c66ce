import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The panel beside the Sokoban map: the cover, the crates on their goals, the hint, the
// direction pad and the offer while playing; the win and its prize once finished; then the
// step counts, undo and restart, and the way to the next level.
ColumnLayout {
    id: root

    required property SokobanPageModel model
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 12

    BoardGameCover {
        Layout.fillWidth: true
        Layout.preferredHeight: width / 2.2
        symbol: MiniGameCatalog.symbol("sokoban")
    }

    SymbolLine {
        visible: root.model.finished
        text: "全部箱子已归位！"
    }
    GameTicketLabel {
        objectName: "sokobanPrize"
        visible: root.model.finished
        prize: root.model.prize
        settled: true
        accomplishment: "胜局"
    }

    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "boxesOnGoals"
        visible: !root.model.finished
        text: "已归位 " + root.model.boxesOnGoals + " / " + root.model.boxCount
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "sokobanHint"
        visible: !root.model.finished
        Layout.fillWidth: true
        text: root.model.hint
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
        wrapMode: Text.Wrap
    }
    Column {
        visible: !root.model.finished
        Layout.alignment: Qt.AlignHCenter
        spacing: 4
        DirectionButton {
            objectName: "padUp"
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "arrow.up"
            Accessible.name: "向上"
            onClicked: root.model.move(0)
        }
        Row {
            spacing: 4
            DirectionButton {
                objectName: "padLeft"
                symbol: "arrow.left"
                Accessible.name: "向左"
                onClicked: root.model.move(2)
            }
            DirectionButton {
                objectName: "padDown"
                symbol: "arrow.down"
                Accessible.name: "向下"
                onClicked: root.model.move(1)
            }
            DirectionButton {
                objectName: "padRight"
                symbol: "arrow.right"
                Accessible.name: "向右"
                onClicked: root.model.move(3)
            }
        }
    }
    GameTicketLabel {
        objectName: "sokobanQuote"
        visible: !root.model.finished && root.model.hasQuote
        prize: root.model.quote
        accomplishment: "首次通关"
    }

    Rectangle {
        Layout.fillWidth: true
        height: 1
        color: root.kivoraPalette.cardBorder
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "sokobanSteps"
        text: "本局 " + root.model.steps + " 步"
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: root.model.bestSteps >= 0
        text: "个人最佳 " + root.model.bestSteps + " 步"
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
    }
    RowLayout {
        StorybookCompactButton {
            objectName: "undoStep"
            text: "撤销一步"
            focusPolicy: Qt.TabFocus
            enabled: root.model.steps > 0
            onClicked: root.model.undo()
        }
        StorybookCompactButton {
            objectName: "restartLevel"
            text: "重玩"
            focusPolicy: Qt.TabFocus
            enabled: root.model.steps > 0
            onClicked: root.model.requestRestart()
        }
    }
    StorybookPrimaryButton {
        objectName: "nextLevel"
        visible: root.model.finished && root.model.nextLevelLabel !== ""
        text: root.model.nextLevelLabel
        color: root.kivoraPalette.brandPrimary
        focusPolicy: Qt.TabFocus
        onClicked: root.model.openNextLevel()
    }
}
