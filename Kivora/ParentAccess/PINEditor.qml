import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// The parent PIN form: set a first PIN, change it with the current one, or (with
// `recovery`) reset a forgotten one. The host gives `configured`, `recovery`, whether the
// fields offer the on-screen pad (`keypad`) and the save (`committer`); the form checks the
// new PIN and its repetition, saves through the host and shows the outcome. Everything is
// disabled while a save runs.
ColumnLayout {
    id: editor

    property alias configured: editorForm.configured
    property alias recovery: editorForm.recovery
    property alias committer: editorForm.committer
    property bool keypad: false
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property PINEditorForm form: editorForm

    spacing: 10

    PINEditorForm {
        id: editorForm
    }

    StorybookText {
        text: "管理员 PIN"
        font.weight: Font.DemiBold
        color: editor.kivoraPalette.inkSecondary
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 10
        enabled: !editorForm.busy

        PINEntryField {
            Layout.fillWidth: true
            visible: editorForm.showsCurrent
            title: "当前 PIN"
            value: editorForm.current
            keypad: editor.keypad
            onEdited: function (value) { editorForm.current = value }
        }
        PINEntryField {
            Layout.fillWidth: true
            title: "新 PIN（4–6 位数字）"
            value: editorForm.newPIN
            keypad: editor.keypad
            onEdited: function (value) { editorForm.newPIN = value }
        }
        PINEntryField {
            Layout.fillWidth: true
            title: "再次输入新 PIN"
            value: editorForm.confirmation
            keypad: editor.keypad
            onEdited: function (value) { editorForm.confirmation = value }
        }

        RowLayout {
            spacing: 10
            StorybookPrimaryButton {
                objectName: "pinEditorPrimary"
                text: editorForm.primaryTitle
                onClicked: editorForm.submit()
            }
            StorybookSecondaryButton {
                objectName: "pinEditorSecondary"
                visible: editorForm.showsSecondary
                text: editorForm.secondaryTitle
                onClicked: editorForm.toggleReset()
            }
        }

        BusyIndicator {
            visible: editorForm.busy
            running: editorForm.busy
            implicitWidth: 28
            implicitHeight: 28
        }
    }

    StorybookText {
        objectName: "pinEditorMessage"
        Layout.fillWidth: true
        visible: editorForm.message !== ""
        text: editorForm.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: editor.kivoraPalette.inkPrimary
    }
}
