import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The family messages page's notice: a medallion with `icon` in brandMint (size 52), the
// title in a rounded bold title-2 font and the text in the secondary ink, centred, at most
// 350 wide on a card of radius 20 with a 1-point border; centred in all the room there is.
Item {
    id: root

    property string icon
    property string title
    property string text
    readonly property var palette: EnvironmentValues.kivoraPalette

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(350, root.width - 32)
        height: column.implicitHeight + 48
        radius: 20
        color: root.palette.card
        border.width: 1
        border.color: root.palette.cardBorder

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 24
            spacing: 12

            StorybookIconMedallion {
                Layout.alignment: Qt.AlignHCenter
                icon: root.icon
                color: root.palette.brandMint
                size: 52
            }
            Text {
                objectName: "messageCardTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 17
                font.bold: true
                color: root.palette.inkPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "messageCardText"
                Layout.fillWidth: true
                text: root.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: StorybookStyle.bodySize
                color: root.palette.inkSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
