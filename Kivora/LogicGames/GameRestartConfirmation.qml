import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem

// The sheet that asks before a game is restarted: "取消" closes it, "重新开始" closes it and
// then runs `restart`.
StorybookDialog {
    id: root

    property var restart: function () {}

    modal: true
    closePolicy: Popup.CloseOnEscape

    buttons: [
        StorybookSecondaryButton {
            objectName: "restartCancelButton"
            text: "取消"
            onClicked: root.close()
        },
        StorybookPrimaryButton {
            objectName: "restartConfirmButton"
            text: "重新开始"
            onClicked: {
                root.close()
                root.restart()
            }
        }
    ]
}
