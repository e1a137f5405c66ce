import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// One half of a word card: a text line with its read-aloud button, a second line under it
// and, when the program carries one, the picture, beside the text when the card is wide
// enough (text at least 260 wide) and under it otherwise.
GridLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string text
    property string secondLine
    property real textSize: 26
    property int textWeight: Font.DemiBold
    property real secondSize: 22
    property color secondColor: kivoraPalette.inkSecondary
    property int secondWeight: Font.Normal
    property string picture: ""
    property real side: 192

    readonly property bool sideBySide: picture !== "" && width >= 260 + 18 + side

    columns: sideBySide ? 2 : 1
    columnSpacing: 18
    rowSpacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.minimumWidth: root.sideBySide ? 260 : 0
        Layout.alignment: Qt.AlignVCenter
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            StorybookText {
                objectName: "halfText"
                // The read-aloud button follows the text; long text wraps before it.
                Layout.maximumWidth: parent.width - halfSpeech.implicitWidth - 12
                text: root.text
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: root.textSize
                font.weight: root.textWeight
                wrapMode: Text.Wrap
            }
            SpeechButton {
                id: halfSpeech
                objectName: "halfSpeech"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                text: root.text
                language: "en-GB"
                title: "朗读"
            }
            Item { Layout.fillWidth: true }
        }
        StorybookText {
            objectName: "halfSecondLine"
            Layout.fillWidth: true
            text: root.secondLine
            color: root.secondColor
            font.pixelSize: root.secondSize
            font.weight: root.secondWeight
            wrapMode: Text.Wrap
        }
    }
    FramedWatercolor {
        visible: root.picture !== ""
        Layout.preferredWidth: root.side
        Layout.preferredHeight: root.side
        source: root.picture
        side: root.side
    }
}
