import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// The parents' AI settings: the connections the children's assistant may use, the use
// and this month's usage, and the weekly study report, under the damage sentence while the
// stored limits fail their seal; or, when the assistant's store could not be opened, only
// that failure.
Item {
    id: root

    readonly property ParentConfiguration configuration: configuration
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    ParentConfiguration {
        id: configuration
    }

    Component.onDestruction: configuration.disappear()

    ColumnLayout {
        objectName: "workspaceFailure"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: configuration.workspaceProblem !== ""
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "exclamationmark.triangle"
            size: 40
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            Layout.alignment: Qt.AlignHCenter
            text: "无法打开 AI 设置"
            font.pixelSize: 20
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            Layout.fillWidth: true
            text: configuration.workspaceProblem
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkSecondary
        }
    }

    ScrollView {
        id: scroll
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        anchors.fill: parent
        visible: configuration.workspaceProblem === ""
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: 24
            width: scroll.availableWidth - 48
            spacing: 18

            Item { implicitHeight: 6 }

            TextEdit {
                objectName: "limitsDamage"
                visible: configuration.limitsDamage !== ""
                Layout.fillWidth: true
                text: configuration.limitsDamage
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: "#d70015"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            FormSection {
                Layout.fillWidth: true
                header: RowLayout {
                    width: parent ? parent.width : 0
                    SymbolIcon {
                        name: "sparkles"
                        color: root.kivoraPalette.inkSecondary
                    }
                    StorybookText {
                        text: "API 配置"
                        font.bold: true
                        color: root.kivoraPalette.inkSecondary
                        Accessible.role: Accessible.Heading
                    }
                    Item { Layout.fillWidth: true }
                    StorybookCompactButton {
                        id: addButton
                        objectName: "addConnectionButton"
                        text: "添加配置"
                        Accessible.name: text
                        onClicked: addMenu.popup(addButton, 0, addButton.height)
                        StorybookMenu {
                            id: addMenu
                            objectName: "addConnectionMenu"
                            Repeater {
                                model: configuration.presets
                                delegate: StorybookMenuItem {
                                    required property string modelData
                                    required property int index
                                    text: modelData
                                    Accessible.name: modelData
                                    onTriggered: configuration.add(index)
                                }
                            }
                        }
                    }
                }

                StorybookText {
                    visible: configuration.connections.length === 0
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "添加家长自己的服务配置后，即可启用对话。"
                    color: root.kivoraPalette.inkSecondary
                }
                Repeater {
                    model: configuration.connections
                    delegate: ConnectionRow {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        configuration: root.configuration
                        connection: modelData
                        connectionIndex: index
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                title: "使用授权与用量"
                UseSection {
                    Layout.fillWidth: true
                    configuration: root.configuration
                }
            }

            FormSection {
                Layout.fillWidth: true
                title: "AI 学习周报"
                ReportSection {
                    Layout.fillWidth: true
                    configuration: root.configuration
                }
            }

            TextEdit {
                objectName: "settingsProblem"
                visible: configuration.problem !== ""
                Layout.fillWidth: true
                text: configuration.problem
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: "#d70015"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Item { implicitHeight: 12 }
        }
    }

    StorybookSheet {
        id: editorSheet
        objectName: "connectionEditorSheet"
        anchors.centerIn: parent
        width: Math.min(520, root.width - 20)
        height: Math.min(520, root.height - 20)
        padding: 0
        closePolicy: Popup.NoAutoClose
        visible: configuration.editor !== null
        onClosed: configuration.closeEditor()
        background: Rectangle {
            radius: 14
            color: root.kivoraPalette.card
            border.color: root.kivoraPalette.cardBorder
        }
        contentItem: Loader {
            active: configuration.editor !== null
            sourceComponent: AIConnectionEditorSheet {
                editor: configuration.editor
            }
        }
    }

    StorybookDialog {
        id: removal
        objectName: "removeConnectionDialog"
        title: "删除这项 API 配置？"
        message: configuration.deletionMessage
        modal: true
        anchors.centerIn: parent
        visible: configuration.isDeleting
        onClosed: configuration.isDeleting = false
        buttons: [
            StorybookSecondaryButton {
                objectName: "cancelRemovalButton"
                text: "取消"
                Accessible.name: text
                onClicked: removal.close()
            },
            StorybookPrimaryButton {
                objectName: "confirmRemovalButton"
                text: "删除配置"
                Accessible.name: text
                onClicked: configuration.removeConnection()
            }
        ]
    }
}
