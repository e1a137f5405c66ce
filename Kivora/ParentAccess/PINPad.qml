import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentAccess

// The PIN pad of the pending PIN request: six dots that count the digits (never show
// them), a secure field that keeps only ASCII digits and at most six, a numeric keypad,
// the request model's message, and the cancel and fingerprint buttons. The digits go to
// the request model on Return or the confirm key and are cleared at once.
PINCardSurface {
    id: pad

    property string digits: ""
    readonly property bool acceptable: PINChallengeHost.acceptablePIN(digits)

    objectName: "pinPad"

    function append(digit) {
        if (digits.length < 6)
            digits += digit
        field.forceActiveFocus()
    }
    function deleteLast() {
        if (digits.length > 0)
            digits = digits.slice(0, -1)
        field.forceActiveFocus()
    }
    function submit() {
        if (!acceptable)
            return
        const pin = digits
        digits = ""
        PINChallengeHost.submit(pin)
        field.forceActiveFocus()
    }

    function takeFocus() {
        field.forceActiveFocus()
    }

    // The field shows exactly the kept digits, whichever way they were entered.
    onDigitsChanged: if (field.text !== digits) field.text = digits
    Component.onCompleted: Qt.callLater(pad.takeFocus)

    // Back in the request's window, the digits go to the field again.
    Connections {
        target: PINChallengeHost.window
        function onActiveChanged() {
            if (PINChallengeHost.window && PINChallengeHost.window.active)
                Qt.callLater(pad.takeFocus)
        }
    }

    StorybookIconMedallion {
        Layout.alignment: Qt.AlignHCenter
        kivoraPalette: pad.kivoraPalette
        icon: "lock.fill"
        color: pad.kivoraPalette.brandWarm
    }
    Label {
        Layout.fillWidth: true
        text: PINChallengeHost.title
        textFormat: Text.PlainText
        font.pixelSize: 20
        font.bold: true
        color: pad.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Label {
        Layout.fillWidth: true
        text: PINChallengeHost.prompt
        textFormat: Text.PlainText
        color: pad.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: 10
        Accessible.ignored: true

        Repeater {
            model: 6
            Rectangle {
                required property int index
                objectName: "pinDot" + index
                width: 14
                height: 14
                radius: 7
                color: index < pad.digits.length ? pad.kivoraPalette.brandPrimary : pad.kivoraPalette.cardSubtle
                border.width: 1
                border.color: Qt.alpha(pad.kivoraPalette.inkMuted, 0.55)
            }
        }
    }
    TextField {
        id: field

        objectName: "pinPadInput"
        Layout.fillWidth: true
        placeholderText: "4–6 位数字"
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        horizontalAlignment: Text.AlignHCenter
        font.family: "monospace"
        SecretField.name: "PIN"
        background: Rectangle {
            radius: 8
            color: pad.kivoraPalette.cardSubtle
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? pad.kivoraPalette.brandPrimary : pad.kivoraPalette.cardBorder
        }
        onTextEdited: pad.digits = PINChallengeHost.padDigits(text)
        onAccepted: pad.submit()
        Keys.onEscapePressed: PINChallengeHost.cancel()
    }
    GridLayout {
        Layout.alignment: Qt.AlignHCenter
        columns: 3
        rowSpacing: 8
        columnSpacing: 8

        Repeater {
            model: ["7", "8", "9", "4", "5", "6", "1", "2", "3"]
            PINKey {
                required property string modelData
                objectName: "pinKey" + modelData
                kivoraPalette: pad.kivoraPalette
                caption: modelData
                onClicked: pad.append(modelData)
            }
        }
        PINKey {
            objectName: "pinBackspaceKey"
            kivoraPalette: pad.kivoraPalette
            caption: "退格"
            symbol: "delete.left"
            onClicked: pad.deleteLast()
        }
        PINKey {
            objectName: "pinKey0"
            kivoraPalette: pad.kivoraPalette
            caption: "0"
            onClicked: pad.append("0")
        }
        PINKey {
            objectName: "pinConfirmKey"
            kivoraPalette: pad.kivoraPalette
            caption: "确认"
            symbol: "checkmark"
            isConfirm: true
            enabled: pad.acceptable
            onClicked: pad.submit()
        }
    }
    Label {
        objectName: "parentPINMessage"
        Layout.fillWidth: true
        visible: text !== ""
        text: PINChallengeHost.message
        textFormat: Text.PlainText
        color: "red"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 12

        StorybookSecondaryButton {
            text: "取消"
            focusPolicy: Qt.TabFocus
            onClicked: PINChallengeHost.cancel()
        }
        StorybookSecondaryButton {
            visible: PINChallengeHost.offersTouch
            text: "指纹"
            focusPolicy: Qt.TabFocus
            enabled: !PINChallengeHost.checkingTouch
            onClicked: PINChallengeHost.startTouch()
        }
    }
}
