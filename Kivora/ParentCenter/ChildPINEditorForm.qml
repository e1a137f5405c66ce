import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter
import Kivora.ParentAccess

// The inline form of one child's sign-in PIN: set, change, turn off, or reset a forgotten
// one after the parent's verification.
ColumnLayout {
    id: root

    required property string profileID
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ChildPINEditor editor: editorModel

    signal dismissed()

    spacing: 8

    ChildPINEditor {
        id: editorModel
        admin: MacAdmin
        profileID: root.profileID
        onDismissed: root.dismissed()
    }

    StorybookText {
        objectName: "pinHeading"
        text: editorModel.heading
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }

    // Each field can also be filled from the on-screen PIN pad.
    PINEntryField {
        objectName: "currentPINField"
        visible: editorModel.changingExisting
        Layout.fillWidth: true
        title: "当前孩子 PIN"
        keypad: true
        value: editorModel.currentPIN
        onEdited: digits => editorModel.currentPIN = digits
    }
    PINEntryField {
        objectName: "newPINField"
        Layout.fillWidth: true
        title: "新 PIN（4–6 位数字）"
        keypad: true
        value: editorModel.newPIN
        onEdited: digits => editorModel.newPIN = digits
    }
    PINEntryField {
        objectName: "confirmPINField"
        Layout.fillWidth: true
        title: "再次输入新 PIN"
        keypad: true
        value: editorModel.confirmPIN
        onEdited: digits => editorModel.confirmPIN = digits
    }

    StorybookText {
        objectName: "pinError"
        Layout.fillWidth: true
        visible: text !== ""
        text: editorModel.error
        color: "red"
        wrapMode: Text.Wrap
    }

    RowLayout {
        spacing: 8
        StorybookSecondaryButton {
            objectName: "savePINButton"
            text: "保存 PIN"
            enabled: !editorModel.working
            onClicked: editorModel.save()
        }
        StorybookSecondaryButton {
            objectName: "forgetPINButton"
            visible: editorModel.changingExisting
            enabled: !editorModel.working
            text: "忘记孩子 PIN"
            onClicked: editorModel.forgetPIN()
        }
        StorybookSecondaryButton {
            objectName: "turnOffPINButton"
            visible: editorModel.changingExisting
            enabled: !editorModel.working
            text: "关闭孩子 PIN"
            onClicked: editorModel.turnOff()
        }
        StorybookSecondaryButton {
            objectName: "cancelPINButton"
            text: "取消"
            onClicked: editorModel.cancel()
        }
    }
}
