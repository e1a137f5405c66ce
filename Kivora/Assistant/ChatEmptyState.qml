import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Assistant

// What a new conversation shows before anything is written: an invitation with three
// suggested questions, or the note that the parents must switch the assistant on.
ColumnLayout {
    id: root

    required property ChatPage page
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 20
        implicitWidth: 54
        implicitHeight: 54
        radius: 18
        color: Qt.rgba(1, 0.584, 0, 0.15)
        Accessible.ignored: true
        SymbolIcon {
            anchors.centerIn: parent
            name: "sparkles"
            size: 28
            color: "#ff9500"
        }
    }
    StorybookText {
        objectName: "emptyStateTitle"
        Layout.alignment: Qt.AlignHCenter
        text: root.page.canAsk ? "今天想问点什么？" : "请家长帮忙开启 AI 对话"
        font.pixelSize: 22
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    StorybookText {
        objectName: "emptyStateSubtitle"
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.page.canAsk ? "写下问题、贴一张题目图片，或点选下面的问题。"
                               : "请家长点击左下角「家长管理」→「AI 设置」选择并开启服务。"
        color: root.kivoraPalette.inkSecondary
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 300
        Layout.bottomMargin: 20
        visible: root.page.canAsk
        spacing: 8

        Repeater {
            model: root.page.suggestions
            delegate: AbstractButton {
                id: suggestion
                required property string modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 300
                Accessible.name: modelData
                Accessible.description: "将这个问题填入输入框"
                onClicked: root.page.text = modelData
                contentItem: RowLayout {
                    StorybookText {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.topMargin: 9
                        Layout.bottomMargin: 9
                        text: suggestion.modelData
                        color: root.kivoraPalette.inkPrimary
                        Accessible.ignored: true
                    }
                    SymbolIcon {
                        Layout.rightMargin: 12
                        name: "arrow.down.left"
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                background: Rectangle {
                    radius: 12
                    color: Qt.rgba(0.294, 0, 0.51, 0.08)
                }
            }
        }
    }
}
