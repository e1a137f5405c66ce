import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The panel beside the Sudoku board: the empty cells left, the repetition warning, the
// hint, the keypad, erase and the offer while unsolved; the win line and the prize once
// solved. The cover shows in the wide layout only.
ColumnLayout {
    id: root

    required property SudokuPageModel model
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool wide: true

    spacing: 12

    BoardGameCover {
        visible: root.wide
        Layout.fillWidth: true
        Layout.preferredHeight: width / 1.85
        symbol: MiniGameCatalog.symbol("sudoku")
    }
    SymbolLine {
        visible: root.model.solved
        text: "数独解出来了！"
    }
    GameTicketLabel {
        objectName: "sudokuPrize"
        visible: root.model.solved
        prize: root.model.prize
        settled: true
        accomplishment: "胜局"
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "sudokuRemaining"
        visible: !root.model.solved
        text: "还剩 " + root.model.remaining + " 格"
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.title3Size
        font.bold: true
    }
    SymbolLine {
        objectName: "sudokuConflicts"
        visible: !root.model.solved && root.model.hasConflicts
        text: "红框内有重复数字"
        symbol: "exclamationmark.circle"
        color: "red"
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !root.model.solved
        Layout.fillWidth: true
        text: "选中空格后，点按数字或用键盘填写。"
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
        wrapMode: Text.Wrap
    }
    GridLayout {
        visible: !root.model.solved
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            model: 9
            StorybookCompactButton {
                required property int index
                objectName: "sudokuKey_" + (index + 1)
                Layout.fillWidth: true
                Layout.minimumWidth: 10
                Layout.minimumHeight: 26
                text: String(index + 1)
                font.pixelSize: StorybookStyle.title3Size
                accent: root.kivoraPalette.brandMint
                focusPolicy: Qt.TabFocus
                enabled: root.model.editable
                onClicked: root.model.enter(index + 1)
            }
        }
    }
    StorybookCompactButton {
        objectName: "sudokuErase"
        visible: !root.model.solved
        text: "擦除"
        focusPolicy: Qt.TabFocus
        enabled: root.model.erasable
        onClicked: root.model.enter(0)
        Accessible.name: "擦除"
        contentItem: Row {
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "delete.left"
                size: 15
                color: parent.parent.textColor
            }
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.verticalCenter: parent.verticalCenter
                text: "擦除"
                color: parent.parent.textColor
                font: parent.parent.font
            }
        }
    }
    GameTicketLabel {
        objectName: "sudokuQuote"
        visible: !root.model.solved && root.model.hasQuote
        prize: root.model.quote
        accomplishment: "解出"
    }
}
