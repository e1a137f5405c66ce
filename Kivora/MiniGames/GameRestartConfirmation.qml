import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// The question a game page asks before it throws away progress: the title, an optional
// sentence, and "取消" (also Escape) or "重新开始", which closes the sheet and then
// restarts. The window's parent-verification shield covers it like the rest of the window.
StorybookSheet {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string title: ""
    property string message: ""

    signal restart()

    objectName: "gameRestartConfirmation"
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 16
    width: 360
    background: Item {}

    contentItem: StorybookCard {
        kivoraPalette: root.kivoraPalette
        accent: root.kivoraPalette.brandMint
        padding: 14

        ColumnLayout {
            width: parent.width
            spacing: 14

            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "restartTitle"
                Layout.fillWidth: true
                text: root.title
                color: root.kivoraPalette.inkPrimary
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                wrapMode: Text.Wrap
            }
            StorybookText {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "restartMessage"
                visible: root.message !== ""
                Layout.fillWidth: true
                text: root.message
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                StorybookCompactButton {
                    objectName: "restartCancel"
                    text: "取消"
                    onClicked: root.close()
                }
                StorybookSecondaryButton {
                    objectName: "restartConfirm"
                    text: "重新开始"
                    onClicked: {
                        root.close()
                        root.restart()
                    }
                }
            }
        }
    }
}
