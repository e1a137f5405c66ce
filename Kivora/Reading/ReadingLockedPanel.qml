import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// What a locked language offers: its description, the finger course's way to level 4 with
// the button to the typing course and the parents' early unlock, and a preview of its kinds.
ColumnLayout {
    id: root

    property bool chinese: false
    property color accent
    property int unlocked: 1
    property var kinds: []
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property string progressText: "当前指法进度 L" + unlocked + " / L4"

    signal openTyping()

    spacing: 16

    StorybookCard {
        Layout.fillWidth: true
        padding: 20
        accent: root.kivoraPalette.inkSecondary
        ColumnLayout {
            width: parent.width
            spacing: 16
            ReadingText {
                Layout.fillWidth: true
                text: root.chinese ? "通过拼音字母或中文输入法跟打古诗词、成语与生活短句。"
                                   : "跟打英文单词、短诗与课内主题短文，顺便完成英文理解题。"
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    ReadingText {
                        objectName: "fingerProgress"
                        text: root.progressText
                        font.pixelSize: StorybookStyle.headlineSize
                        font.bold: true
                        color: root.kivoraPalette.inkPrimary
                    }
                    Item { Layout.fillWidth: true }
                    ReadingText {
                        text: "还差 " + Math.max(5 - root.unlocked, 0) + " 关（需通过 L4）"
                        font.pixelSize: StorybookStyle.calloutSize
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                StorybookProgressBar {
                    Layout.fillWidth: true
                    value: Math.min(root.unlocked, 4)
                    total: 4
                    tint: root.accent
                    Accessible.name: root.progressText
                }
            }
            StorybookPrimaryButton {
                text: "去练键盘指法"
                onClicked: root.openTyping()
            }
            ReadingText {
                Layout.fillWidth: true
                text: "家长也可在左下角「家长管理 → 孩子档案与学习」中为本机档案提前解锁。"
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    ReadingText {
        text: "内容预览"
        font.pixelSize: StorybookStyle.titleSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: root.kinds
            StorybookCard {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                padding: 14
                accent: root.accent
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        ReadingText {
                            text: modelData.title
                            font.pixelSize: StorybookStyle.headlineSize
                            font.bold: true
                            color: root.kivoraPalette.inkPrimary
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                        SymbolIcon {
                            name: "lock"
                            size: 11
                            color: root.kivoraPalette.inkSecondary
                        }
                        ReadingText {
                            text: "解锁后可练"
                            font.pixelSize: StorybookStyle.calloutSize - 1
                            color: root.kivoraPalette.inkSecondary
                        }
                    }
                    ReadingText {
                        text: modelData.countLine
                        font.pixelSize: StorybookStyle.subheadlineSize
                        font.bold: true
                        color: root.accent
                    }
                    Repeater {
                        model: modelData.titles
                        ReadingText {
                            required property var modelData
                            Layout.fillWidth: true
                            text: modelData.title
                            font.pixelSize: StorybookStyle.calloutSize
                            color: root.kivoraPalette.inkPrimary
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
