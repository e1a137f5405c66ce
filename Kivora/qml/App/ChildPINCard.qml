import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// Asks a child for the sign-in PIN of a protected profile, then signs the child in.
Popup {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string profileID
    property string name

    function openFor(id, childName) {
        profileID = id
        name = childName
        open()
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 340
    padding: 24

    onOpened: {
        field.text = ""
        field.forceActiveFocus()
    }

    Connections {
        target: ChildSessionModel
        function onSignedIn() { root.close() }
        function onSignInMessageChanged() {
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
            text: root.name
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            horizontalAlignment: Text.AlignHCenter
        }
        TextField {
            id: field
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 6
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
            enabled: !ChildSessionModel.signingIn
            horizontalAlignment: Text.AlignHCenter
            onAccepted: ChildSessionModel.signIn(root.profileID, text)
        }
        Label {
            Layout.fillWidth: true
            visible: text !== ""
            text: ChildSessionModel.signInMessage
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
                onClicked: root.close()
            }
            StorybookPrimaryButton {
                Layout.fillWidth: true
                text: "登录"
                enabled: !ChildSessionModel.signingIn && field.text.length >= 4
                onClicked: ChildSessionModel.signIn(root.profileID, field.text)
            }
        }
    }
}
