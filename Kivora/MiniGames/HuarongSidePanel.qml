import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The panel beside the Huarong board: the goal, the hint, the direction pad of the selected
// piece and the offer while unsolved; the win line and the prize once Cao Cao is out; then
// the steps, undo and restart, and the way to the next level.
ColumnLayout {
    id: root

    required property HuarongPageModel model
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 12

    SymbolLine {
        visible: root.model.won
        text: "曹操已从华容道脱困！"
    }
    GameTicketLabel {
        objectName: "huarongPrize"
        visible: root.model.won
        prize: root.model.prize
        settled: true
        accomplishment: "胜局"
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !root.model.won
        text: "让曹操到达下方出口"
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "huarongHint"
        visible: !root.model.won
        Layout.fillWidth: true
        text: root.model.hint
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
        wrapMode: Text.Wrap
    }
    Row {
        visible: !root.model.won
        Layout.alignment: Qt.AlignHCenter
        spacing: 6
        PadButton { direction: 2 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            PadButton { direction: 0 }
            PadButton { direction: 1 }
        }
        PadButton { direction: 3 }
    }
    GameTicketLabel {
        objectName: "huarongQuote"
        visible: !root.model.won && root.model.hasQuote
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
        objectName: "huarongSteps"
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
            objectName: "huarongUndo"
            text: "撤销一步"
            focusPolicy: Qt.TabFocus
            enabled: root.model.steps > 0
            onClicked: root.model.undo()
        }
        StorybookCompactButton {
            objectName: "huarongRestart"
            text: "重玩"
            focusPolicy: Qt.TabFocus
            enabled: root.model.steps > 0
            onClicked: root.model.requestRestart()
        }
    }
    StorybookPrimaryButton {
        objectName: "huarongNextLevel"
        visible: root.model.won && root.model.nextLevelLabel !== ""
        text: root.model.nextLevelLabel
        color: root.kivoraPalette.brandPrimary
        focusPolicy: Qt.TabFocus
        onClicked: root.model.openNextLevel()
    }

    component PadButton: DirectionButton {
        property int direction: 0
        symbol: ["arrow.up", "arrow.down", "arrow.left", "arrow.right"][direction]
        symbolWidth: 24
        symbolHeight: 18
        enabled: root.model.steps >= 0 && root.model.selected >= 0
                 && root.model.slideDistance(root.model.selected, direction) > 0
        Accessible.name: root.model.selectedName + ["向上", "向下", "向左", "向右"][direction]
        onClicked: root.model.slideSelected(direction)
    }
}
