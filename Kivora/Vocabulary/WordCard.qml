import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The card of one word (a word map of the page model): the spelling with its meaning,
// a rule, then the example with its translation; each half reads aloud in British
// English and shows its picture when the program carries one.
StorybookCard {
    id: root

    required property var word

    objectName: "wordCard"
    accent: kivoraPalette.brandMint
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 12

        WordCardHalf {
            objectName: "wordHalf"
            Layout.fillWidth: true
            text: root.word.spelling || ""
            textSize: 42
            textWeight: Font.Bold
            secondLine: root.word.meaning || ""
            secondSize: 26
            secondColor: root.kivoraPalette.inkPrimary
            secondWeight: Font.Medium
            picture: root.word.wordArt || ""
            side: 192
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.kivoraPalette.cardBorder
        }
        WordCardHalf {
            objectName: "exampleHalf"
            Layout.fillWidth: true
            text: root.word.example || ""
            textSize: 26
            textWeight: Font.DemiBold
            secondLine: root.word.translation || ""
            secondSize: 22
            picture: root.word.exampleArt || ""
            side: 256
        }
    }
}
