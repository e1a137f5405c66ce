import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// The parent-access alert waiting for an answer: its message, its explanation and its
// buttons. Escape answers "dismissed".
StorybookSheet {
    id: alert

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "adminAlert"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    closePolicy: Popup.NoAutoClose
    padding: 24

    Shortcut {
        sequence: "Esc"
        enabled: alert.visible
        onActivated: AdminAlerts.answer(-1)
    }

    background: Rectangle {
        radius: 16
        color: alert.kivoraPalette.card
        border.color: alert.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: AdminAlerts.message
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 17
            color: alert.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: AdminAlerts.informativeText
            textFormat: Text.PlainText
            color: alert.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            Repeater {
                model: AdminAlerts.buttons
                StorybookSecondaryButton {
                    required property string modelData
                    required property int index
                    text: modelData
                    onClicked: AdminAlerts.answer(index)
                }
            }
        }
    }
}
