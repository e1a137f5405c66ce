import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// One masked PIN field of a PIN form, titled `title`, showing `value`; what the person
// types, or enters on the on-screen pad (the button beside the field, only with `keypad`),
// comes out through `edited` for the host to store. The digits are never shown.
RowLayout {
    id: entry

    property string title
    property string value
    property bool keypad: false
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal edited(string value)

    spacing: 6

    TextField {
        id: field

        objectName: entry.title
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: entry.value
        placeholderText: entry.title
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        SecretField.name: entry.title
        onTextEdited: entry.edited(text)
        // Return only ends the editing.
        Keys.onReturnPressed: focus = false
        Keys.onEnterPressed: focus = false
    }

    ToolButton {
        objectName: entry.title + "数字键盘"
        Layout.alignment: Qt.AlignVCenter
        visible: entry.keypad
        flat: true
        Accessible.name: entry.title + "数字键盘"
        contentItem: SymbolIcon {
            name: "square.grid.3x3"
            size: 18
            color: entry.kivoraPalette.inkSecondary
        }
        onClicked: PINChallengeHost.keypadEntry(entry.title, entry)
    }

    Connections {
        target: PINChallengeHost
        function onKeypadEntered(field, digits) {
            if (field === entry)
                entry.edited(digits)
        }
    }
}
