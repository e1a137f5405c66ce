import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The difficulty and level choice of a level game: "低/中/高" and a menu of the levels of
// the shown difficulty ("第 3 关"…).
RowLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property int difficulty: Difficulty.Low
    property var levels: []
    property string levelID: ""

    signal difficultyChosen(int difficulty)
    signal levelChosen(string levelID)

    spacing: 16

    StorybookSegmentedPicker {
        id: picker
        objectName: "difficultyPicker"
        options: [0, 1, 2]
        title: option => ["低", "中", "高"][option]
        accent: root.kivoraPalette.brandMint
        Accessible.name: "难度"
        onActivated: option => root.difficultyChosen(option)
    }
    // The picker shows the shown level's difficulty again whatever a click wrote into it.
    Binding {
        target: picker
        property: "selection"
        value: root.difficulty
    }
    RowLayout {
        spacing: 6
        StorybookText {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "关卡"
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
        }
        MenuPicker {
            objectName: "levelPicker"
            model: root.levels
            textRole: "title"
            valueRole: "id"
            focusPolicy: Qt.TabFocus
            currentIndex: root.levels.findIndex(level => level.id === root.levelID)
            implicitContentWidthPolicy: ComboBox.WidestText
            Accessible.name: "关卡"
            onActivated: index => root.levelChosen(root.levels[index].id)
        }
    }
}
