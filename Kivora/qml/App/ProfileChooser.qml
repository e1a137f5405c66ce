import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// The child profiles of this computer: a tap signs a child in, or asks for the PIN of a
// protected profile first.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 720)
        spacing: 20

        Flow {
            Layout.fillWidth: true
            spacing: 16

            Repeater {
                model: ChildSessionModel.profiles

                delegate: StorybookPrimaryButton {
                    required property string profileID
                    required property string name
                    required property bool pinProtected

                    objectName: "profile-" + profileID
                    text: name
                    enabled: !ChildSessionModel.signingIn
                    onClicked: pinProtected ? pinCard.openFor(profileID, name) : ChildSessionModel.signIn(profileID, "")
                }
            }
        }

        Label {
            Layout.fillWidth: true
            visible: text !== ""
            text: ChildSessionModel.signInMessage !== "" ? ChildSessionModel.signInMessage : ChildSessionModel.error
            color: root.kivoraPalette.brandCoral
            wrapMode: Text.Wrap
        }
    }

    ChildPINCard {
        id: pinCard
    }
}
