import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// The parent-verification card of the pending PIN request, shown over `hostWindow` while
// the request names that window. A refused PIN shows its reason and clears the field.
Popup {
    id: root

    required property var hostWindow
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool shown: PINChallengeHost.pending && PINChallengeHost.window === hostWindow

    objectName: "parentPINCard"
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 360
    padding: 24

    onShownChanged: shown ? open() : close()
    onOpened: {
        field.text = ""
        field.forceActiveFocus()
    }

    Connections {
        target: PINChallengeHost
        function onMessageChanged() {
            field.text = ""
            field.forceActiveFocus()
        }
    }

    background: Rectangle {
        radius: 16
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 14

        Label {
            Layout.fillWidth: true
            text: PINChallengeHost.title
            font.pixelSize: 20
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            Layout.fillWidth: true
            text: PINChallengeHost.prompt
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        TextField {
            id: field
            objectName: "parentPINField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 6
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
            enabled: !PINChallengeHost.busy
            horizontalAlignment: Text.AlignHCenter
            onAccepted: PINChallengeHost.submit(text)
        }
        Label {
            objectName: "parentPINMessage"
            Layout.fillWidth: true
            visible: text !== ""
            text: PINChallengeHost.message
            color: root.kivoraPalette.brandCoral
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            StorybookSecondaryButton {
                Layout.fillWidth: true
                text: "取消"
                onClicked: PINChallengeHost.cancel()
            }
            StorybookPrimaryButton {
                Layout.fillWidth: true
                text: "确定"
                enabled: !PINChallengeHost.busy && field.text.length >= 4
                onClicked: PINChallengeHost.submit(field.text)
            }
        }
    }
}
