import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// One turn of a conversation: the child's at the right edge under the child's name, the
// assistant's at the left under "AI 助手"; its text (selectable) and its pictures.
Item {
    id: root

    property bool fromChild
    property string nickname
    property string text
    property var pictures: []
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property color accent: fromChild ? Qt.rgba(0.294, 0, 0.51, 1) : Qt.rgba(1, 0.584, 0, 1)
    readonly property real widest: Math.max(0, width - 36)

    implicitHeight: bubble.height

    Rectangle {
        id: bubble
        x: root.fromChild ? root.width - width : 0
        width: Math.min(root.widest, content.implicitWidth + 26)
        height: content.implicitHeight + 18
        radius: 16
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, root.fromChild ? 0.14 : 0.12)
        border.width: 1
        border.color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.2)

        ColumnLayout {
            id: content
            x: 13
            y: 9
            width: bubble.width - 26
            spacing: 6

            RowLayout {
                spacing: 4
                SymbolIcon {
                    name: root.fromChild ? "person.fill" : "sparkles"
                    size: 12
                    color: root.kivoraPalette.inkSecondary
                }
                StorybookText {
                    objectName: "bubbleLabel"
                    text: root.fromChild ? root.nickname : "AI 助手"
                    font.pixelSize: 12
                    font.bold: true
                    color: root.kivoraPalette.inkSecondary
                }
            }
            TextEdit {
                objectName: "bubbleText"
                visible: root.text !== ""
                Layout.fillWidth: true
                Layout.preferredWidth: Math.min(implicitWidth, root.widest - 26)
                text: root.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: 15
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                model: root.pictures
                delegate: PictureThumbnail {
                    required property var modelData
                    required property int index
                    picture: modelData
                    maxSide: 200
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "图片 " + (index + 1)
                }
            }
        }
    }
}
