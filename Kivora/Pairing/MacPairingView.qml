import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Pairing

// The family pairing page ("家庭配对"): the pairing message, the copy of this computer's
// device code, its receive code, the family it belongs to, the installation and the last
// sync, the field for the invitation link a parent sends with "接受邀请", the last error in
// red, and "刷新" and "完成". Rows whose condition does not hold are absent. The link text
// lives only while the page does.
Item {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property MacPairingViewState page: pageState

    signal done()

    objectName: "macPairingView"
    implicitWidth: 500
    implicitHeight: 510

    MacPairingViewState {
        id: pageState
    }

    component LabelledRow: RowLayout {
        id: row
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: label + "：" + value
        StorybookText {
            text: row.label
            color: root.kivoraPalette.inkPrimary
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
        StorybookText {
            text: row.value
            textFormat: Text.PlainText
            color: root.kivoraPalette.inkSecondary
            horizontalAlignment: Text.AlignRight
            Accessible.ignored: true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 10

                StorybookText {
                    text: "家庭配对"
                    font.pixelSize: StorybookStyle.title3Size + 6
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                StorybookText {
                    objectName: "pairingMessage"
                    Layout.fillWidth: true
                    text: pageState.messageLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StorybookSecondaryButton {
                    objectName: "copyDeviceCodeButton"
                    visible: pageState.showsDeviceCode
                    text: "复制本机设备码（用于家长手机上的“添加 Mac”）"
                    onClicked: pageState.copyDeviceCode()
                }
                RowLayout {
                    objectName: "accountCodeRow"
                    Layout.fillWidth: true
                    visible: pageState.accountCode !== ""
                    spacing: 12
                    StorybookText {
                        text: "本机接收码"
                        color: root.kivoraPalette.inkPrimary
                    }
                    TextEdit {
                        objectName: "accountCode"
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        text: pageState.accountCode
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        // At most two lines.
                        Layout.maximumHeight: 2 * (font.pixelSize * 1.4)
                        clip: true
                        font: DesignSystemFonts.learningFont
                        color: root.kivoraPalette.inkSecondary
                        selectionColor: root.kivoraPalette.brandPrimary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "本机接收码：" + text
                    }
                }
                StorybookSecondaryButton {
                    objectName: "copyAccountCodeButton"
                    visible: pageState.accountCode !== ""
                    text: "复制接收码"
                    onClicked: pageState.copyAccountCode()
                }
                LabelledRow {
                    objectName: "familyRow"
                    visible: pageState.hasFamily
                    label: "家庭"
                    value: pageState.familyName
                }
                LabelledRow {
                    objectName: "childRow"
                    visible: pageState.hasFamily
                    label: "孩子"
                    value: pageState.childName
                }
                LabelledRow {
                    objectName: "macRow"
                    visible: pageState.hasFamily
                    label: "电脑"
                    value: pageState.macName
                }
                LabelledRow {
                    objectName: "generationRow"
                    visible: pageState.hasFamily && pageState.generationText !== ""
                    label: "绑定代次"
                    value: pageState.generationText
                }
                LabelledRow {
                    objectName: "receiptRow"
                    visible: pageState.hasFamily && pageState.receiptText !== ""
                    label: "配对回执"
                    value: pageState.receiptText
                }
                LabelledRow {
                    objectName: "installationRow"
                    label: "安装标识"
                    value: pageState.installationText
                }
                LabelledRow {
                    objectName: "lastSyncRow"
                    visible: pageState.lastSyncText !== ""
                    label: "最后同步"
                    value: pageState.lastSyncText
                }
                StorybookTextField {
                    id: linkField
                    objectName: "invitationLinkField"
                    Layout.fillWidth: true
                    visible: pageState.showsLinkField
                    placeholderText: "粘贴家长发来的 iCloud 邀请链接"
                    Accessible.name: placeholderText
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                }
                StorybookSecondaryButton {
                    objectName: "acceptInvitationButton"
                    visible: pageState.showsLinkField
                    enabled: linkField.text !== "" && !pageState.accepting
                    text: "接受邀请"
                    onClicked: pageState.acceptInvitation(linkField.text)
                }
                StorybookText {
                    objectName: "pairingError"
                    Layout.fillWidth: true
                    visible: pageState.error !== ""
                    text: pageState.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "red"
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            StorybookSecondaryButton {
                objectName: "pairingRefreshButton"
                text: "刷新"
                onClicked: pageState.refresh()
            }
            Item { Layout.fillWidth: true }
            StorybookPrimaryButton {
                objectName: "pairingDoneButton"
                text: "完成"
                onClicked: root.done()
            }
        }
    }
}
