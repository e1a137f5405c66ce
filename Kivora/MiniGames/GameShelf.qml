import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The catalogue of games on the shelf: the header, one inviting sentence and a grid of one
// card per game in catalogue order, as many columns of at least 184 points as fit.
// A board game whose table is open carries the badge "已开桌".
ColumnLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property var currentTables: []

    signal open(string kind)

    spacing: 14

    RowLayout {
        spacing: 12
        StorybookIconMedallion {
            icon: "gamecontroller.fill"
            color: root.kivoraPalette.brandMint
            size: 38
        }
        StorybookText {
            text: "小游戏"
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.largeTitleSize
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    StorybookText {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
        text: "选一款喜欢的棋类或益智游戏，挑战成功还能攒心愿券。"
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
        wrapMode: Text.Wrap
    }
    GridLayout {
        id: grid
        objectName: "gameGrid"
        readonly property int spacingPoints: 18
        Layout.fillWidth: true
        columns: Math.max(1, Math.floor((width + spacingPoints) / (184 + spacingPoints)))
        columnSpacing: spacingPoints
        rowSpacing: spacingPoints

        Repeater {
            model: MiniGameCatalog.kinds
            GameCard {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 184
                Layout.alignment: Qt.AlignTop
                kind: modelData.id
                title: modelData.title
                symbol: modelData.symbol
                tableOpen: root.currentTables.indexOf(modelData.id) >= 0
                onClicked: root.open(modelData.id)
            }
        }
    }
}
