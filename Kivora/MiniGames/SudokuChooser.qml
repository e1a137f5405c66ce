import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The choice of a new puzzle: the difficulty, its offer and "开始解题".
ColumnLayout {
    id: root

    required property SudokuPageModel model
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 14

    StorybookSegmentedPicker {
        id: picker
        objectName: "sudokuDifficulty"
        options: [0, 1, 2]
        title: option => ["低", "中", "高"][option]
        accent: root.kivoraPalette.brandMint
        Accessible.name: "难度"
        onActivated: option => { root.model.difficulty = option }
    }
    Binding {
        target: picker
        property: "selection"
        value: root.model.difficulty
    }
    GameTicketLabel {
        objectName: "sudokuNextQuote"
        visible: root.model.hasNextQuote
        Layout.fillWidth: true
        prize: root.model.nextQuote
        accomplishment: "解出"
    }
    StorybookPrimaryButton {
        objectName: "startSudoku"
        text: "开始解题"
        color: root.kivoraPalette.brandPrimary
        onClicked: root.model.startNewGame()
    }
}
