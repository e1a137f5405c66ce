import QtQuick
import Kivora.DesignSystem
import Kivora.ParentAccess

// Gives up approval on the parent's phone for the local parent PIN; the model asks for the
// desktop's administrator right first and tells the outcome in an alert.
StorybookSecondaryButton {
    objectName: "recoverPINEntryButton"
    text: "验证系统管理员，切回本机 PIN"
    onClicked: MacAdmin.switchToLocalPIN()
}
