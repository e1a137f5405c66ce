import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// One parent phone in the family messages page's contact column: its initial on a gold
// square, the name over the preview of its last message ("开始聊天", or "已停用" for a phone
// that no longer receives), and the unread badge. The chosen row sits on a card-coloured
// capsule with a warm border. Clicking anywhere on the capsule chooses the contact.
AbstractButton {
    id: root

    required property var contact
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "contactRow"
    implicitWidth: rowLayout.implicitWidth + 16
    implicitHeight: rowLayout.implicitHeight + 16
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: contact.name
    Accessible.description: contact.preview
    Accessible.selected: contact.selected
    Accessible.selectable: true

    background: Rectangle {
        radius: height / 2
        color: root.contact.selected ? root.palette.card : "transparent"
        border.width: 1
        border.color: root.contact.selected ? StorybookStyle.withOpacity(root.palette.brandWarm, 0.55) : "transparent"
    }

    contentItem: Item {
        RowLayout {
            id: rowLayout
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8

            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                radius: 12
                color: StorybookStyle.withOpacity(root.palette.brandGold, 0.24)
                Accessible.ignored: true
                Text {
                    anchors.centerIn: parent
                    text: root.contact.initial
                    textFormat: Text.PlainText
                    font.pixelSize: StorybookStyle.title3Size
                    font.bold: true
                    color: root.palette.inkPrimary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: root.contact.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    color: root.palette.inkPrimary
                }
                Text {
                    objectName: "contactPreview"
                    Layout.fillWidth: true
                    text: root.contact.preview
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 10
                    color: root.palette.inkSecondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Rectangle {
                objectName: "unreadBadge"
                visible: root.contact.unread >= 1
                Layout.preferredWidth: Math.max(20, badgeText.implicitWidth + 12)
                Layout.preferredHeight: 20
                radius: 10
                color: Qt.rgba(0.7, 0.24, 0.14, 1)
                Accessible.role: Accessible.StaticText
                Accessible.name: root.contact.unread + " 条未读消息"
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.contact.unread
                    font.pixelSize: 10
                    font.bold: true
                    color: "white"
                }
            }
        }
    }
}
