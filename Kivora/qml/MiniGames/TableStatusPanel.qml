import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// Who plays at the open table and what it waits for: at a computer table the computer's
// difficulty and the prize of the last finished game, at another table what its guest
// seat waits for.
ColumnLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property GameTablePageModel model: null

    spacing: 8

    RowLayout {
        visible: root.model && root.model.computerLabel !== ""
        spacing: 12
        SymbolLine {
            objectName: "computerLabel"
            symbol: "desktopcomputer"
            color: root.kivoraPalette.brandMint
            text: root.model ? root.model.computerLabel : ""
        }
        GameTicketLabel {
            objectName: "tablePrize"
            visible: root.model && root.model.hasPrize
            Layout.fillWidth: false
            prize: root.model ? root.model.prize : ({})
            settled: true
            accomplishment: "胜局"
        }
    }
    StorybookText {
        objectName: "tableWaiting"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: text !== ""
        text: root.model ? root.model.waitingText : ""
        color: root.kivoraPalette.inkSecondary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
}
