import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The sheet in which a parent adds or edits one AI connection: name, wire format, base
// address, API key, model, monthly budget and prices; the model list, the connection test
// and the save. Escape cancels, Return saves.
ColumnLayout {
    id: root

    required property AIConnectionEditor editor
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 0

    // A number field of the user's locale (following changes of it).
    component NumberField: StorybookTextField {
        id: field
        property real value
        signal valueEdited(real value)
        text: Number(value).toLocaleString(Qt.locale(), "f", 2)
        validator: DoubleValidator { bottom: 0; locale: Qt.locale().name }
        Layout.preferredWidth: 140
        onEditingFinished: {
            const parsed = Number.fromLocaleString(Qt.locale(), text)
            if (!isNaN(parsed))
                field.valueEdited(parsed)
            text = Qt.binding(() => Number(field.value).toLocaleString(Qt.locale(), "f", 2))
        }
    }

    StorybookText {
        Layout.margins: 16
        text: root.editor.title
        font.pixelSize: 20
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        Accessible.role: Accessible.Heading
    }

    ScrollView {
        id: form
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: 16
            width: form.availableWidth - 32
            spacing: 14

            FormSection {
                Layout.fillWidth: true
                title: "连接"

                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 8

                    StorybookText { text: "名称"; color: root.kivoraPalette.inkPrimary }
                    StorybookTextField {
                        objectName: "connectionNameField"
                        Layout.fillWidth: true
                        text: root.editor.name
                        Accessible.name: "名称"
                        onTextEdited: root.editor.name = text
                    }
                    StorybookText { text: "接口格式"; color: root.kivoraPalette.inkPrimary }
                    MenuPicker {
                        objectName: "connectionFormatPicker"
                        Layout.fillWidth: true
                        model: root.editor.formats
                        currentIndex: root.editor.format
                        Accessible.name: "接口格式"
                        onActivated: index => root.editor.format = index
                    }
                    StorybookText { text: "根地址"; color: root.kivoraPalette.inkPrimary }
                    StorybookTextField {
                        objectName: "connectionAddressField"
                        Layout.fillWidth: true
                        text: root.editor.address
                        placeholderText: "https://api.example.com/v1"
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        Accessible.name: "根地址"
                        onTextEdited: root.editor.address = text
                    }
                    StorybookText { text: "API Key"; color: root.kivoraPalette.inkPrimary }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: root.editor.keepsSavedKey ? replaceKey.implicitHeight : keyField.implicitHeight
                        StorybookSecondaryButton {
                            id: replaceKey
                            objectName: "replaceSavedKeyButton"
                            visible: root.editor.keepsSavedKey
                            text: "更换已保存的密钥"
                            Accessible.name: text
                            onClicked: root.editor.replaceSavedKey()
                        }
                        StorybookTextField {
                            id: keyField
                            objectName: "connectionKeyField"
                            visible: !root.editor.keepsSavedKey
                            width: parent.width
                            echoMode: TextInput.Password
                            text: root.editor.key
                            placeholderText: "无需鉴权的服务可留空"
                            SecretField.name: "API Key"
                            onTextEdited: root.editor.key = text
                        }
                    }
                    Item { visible: keyDroppedNotice.visible }
                    StorybookText {
                        id: keyDroppedNotice
                        objectName: "keyDroppedNotice"
                        visible: root.editor.keyDropped
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "地址已更改：为了不把密钥发往别的地址，已清空 API Key，请重新输入。"
                        color: StorybookStyle.standardRed(root.kivoraPalette)
                        font.pixelSize: StorybookStyle.subheadlineSize
                    }
                    StorybookText { text: "模型"; color: root.kivoraPalette.inkPrimary }
                    RowLayout {
                        Layout.fillWidth: true
                        StorybookTextField {
                            objectName: "connectionModelField"
                            Layout.fillWidth: true
                            text: root.editor.model
                            Accessible.name: "模型"
                            onTextEdited: root.editor.model = text
                        }
                        StorybookCompactButton {
                            id: chooseModel
                            objectName: "chooseModelButton"
                            visible: root.editor.models.length > 0
                            text: "选择模型"
                            Accessible.name: text
                            onClicked: modelMenu.popup(chooseModel, 0, chooseModel.height)
                            StorybookMenu {
                                id: modelMenu
                                Repeater {
                                    model: root.editor.models
                                    delegate: StorybookMenuItem {
                                        required property string modelData
                                        text: modelData
                                        Accessible.name: modelData
                                        onTriggered: root.editor.model = modelData
                                    }
                                }
                            }
                        }
                        StorybookCompactButton {
                            objectName: "loadModelsButton"
                            text: "读取列表"
                            enabled: root.editor.canLoadModels
                            Accessible.name: text
                            onClicked: root.editor.loadModels()
                        }
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                title: "费用（按服务商账户币种）"

                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 8

                    StorybookText { Layout.fillWidth: true; text: "月预算（0 表示不限）"; color: root.kivoraPalette.inkPrimary }
                    NumberField {
                        objectName: "budgetField"
                        value: root.editor.budget
                        Accessible.name: "月预算（0 表示不限）"
                        onValueEdited: value => root.editor.budget = value
                    }
                    StorybookText { Layout.fillWidth: true; text: "每百万输入 token 单价"; color: root.kivoraPalette.inkPrimary }
                    NumberField {
                        objectName: "inputRateField"
                        value: root.editor.inputRate
                        Accessible.name: "每百万输入 token 单价"
                        onValueEdited: value => root.editor.inputRate = value
                    }
                    StorybookText { Layout.fillWidth: true; text: "每百万输出 token 单价"; color: root.kivoraPalette.inkPrimary }
                    NumberField {
                        objectName: "outputRateField"
                        value: root.editor.outputRate
                        Accessible.name: "每百万输出 token 单价"
                        onValueEdited: value => root.editor.outputRate = value
                    }
                }
            }

        }
    }

    // The results of the model read and the test stay in view under the form, whatever its
    // length, at the window's default size.
    StorybookText {
        objectName: "editorStatus"
        visible: root.editor.status !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 10
        wrapMode: Text.Wrap
        text: root.editor.status
        color: root.kivoraPalette.inkSecondary
    }
    TextEdit {
        objectName: "editorProblem"
        visible: root.editor.problem !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 10
        text: root.editor.problem
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: "#d70015"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 16

        StorybookSecondaryButton {
            objectName: "testConnectionButton"
            text: "测试连接"
            enabled: root.editor.canTest
            Accessible.name: text
            onClicked: root.editor.testConnection()
        }
        BusyIndicator {
            visible: root.editor.running
            running: visible
            implicitWidth: 20
            implicitHeight: 20
            Accessible.name: "正在读取"
        }
        Item { Layout.fillWidth: true }
        StorybookSecondaryButton {
            objectName: "cancelEditorButton"
            text: "取消"
            Accessible.name: text
            onClicked: root.editor.cancel()
        }
        StorybookPrimaryButton {
            objectName: "saveConnectionButton"
            text: "保存"
            Accessible.name: text
            onClicked: root.editor.save()
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.editor.save()
    }
    Shortcut {
        sequence: "Escape"
        onActivated: root.editor.cancel()
    }
}
