import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// Shown while the parent PIN record is damaged: only the desktop's administrator may set a
// new parent PIN, which replaces the damaged record. The PIN fields never show the digits.
StorybookCardSurface {
    id: repair

    property string failure: ""
    property bool working: false
    readonly property bool ready: PINChallengeHost.acceptablePIN(newPIN.text) && newPIN.text === confirmPIN.text

    objectName: "parentPINRepair"
    implicitHeight: column.implicitHeight + 32

    Connections {
        target: MacAdmin
        function onPinOperationFinished(failure) {
            repair.working = false
            repair.failure = failure
            newPIN.text = ""
            confirmPIN.text = ""
        }
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: MacAdmin.problem
            textFormat: Text.PlainText
            font.bold: true
            color: "red"
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: "验证 macOS 管理员后设置新的家长 PIN。"
            color: repair.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }
        RowLayout {
            spacing: 10
            TextField {
                id: newPIN
                objectName: "repairNewPIN"
                placeholderText: "新 PIN（4–6 位数字）"
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onTextEdited: text = PINChallengeHost.padDigits(text)
            }
            TextField {
                id: confirmPIN
                objectName: "repairConfirmPIN"
                placeholderText: "再次输入新 PIN"
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                onTextEdited: text = PINChallengeHost.padDigits(text)
            }
            StorybookPrimaryButton {
                text: "验证身份并重置 PIN"
                enabled: repair.ready && !repair.working
                onClicked: {
                    repair.working = true
                    repair.failure = ""
                    MacAdmin.changePINFromForm("", newPIN.text, true)
                }
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text !== ""
            text: repair.failure
            textFormat: Text.PlainText
            color: "red"
            wrapMode: Text.Wrap
        }
    }
}
