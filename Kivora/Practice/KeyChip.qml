import QtQuick
import Kivora.DesignSystem
import "PracticeTexts.js" as Texts

// One key of the upcoming keys: the key to type now stands out in brandPrimary, the later
// ones are quiet.
Rectangle {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string key
    property bool current: false

    implicitWidth: 50
    implicitHeight: 50
    radius: 14
    color: current ? kivoraPalette.brandPrimary : kivoraPalette.cardSubtle
    border.width: 1
    border.color: current ? kivoraPalette.brandPrimary : kivoraPalette.cardBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.keyLabel(key)

    Text {
        objectName: "chipLabel"
        anchors.centerIn: parent
        text: Texts.chipLabel(root.key)
        color: root.current ? "white" : root.kivoraPalette.inkSecondary
        font.family: "monospace"
        font.pixelSize: root.current ? 30 : 22
        font.weight: Font.Bold
    }
}
