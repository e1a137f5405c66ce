import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The learning reward sheet: the family time zone (chosen from the zones by readable
// names), the three daily caps and the six ticket values of one child, edited on a copy. "保存" (also the Return key) hands both to the
// panel; a refusal shows its sentence in red and keeps the sheet open. "取消" drops the copy.
StorybookSheet {
    id: root

    property LearningRewardEditor editor
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "learningRewardSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 470
    height: 550
    padding: 18
    visible: editor !== null

    background: Rectangle {
        radius: 16
        color: root.kivoraPalette.canvas
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 10
        Keys.onReturnPressed: root.editor.save()
        Keys.onEnterPressed: root.editor.save()

        StorybookText {
            text: root.editor ? root.editor.title : ""
            textFormat: Text.PlainText
            font.pixelSize: StorybookStyle.title3Size + 4
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 6

                StorybookText {
                    text: "家庭时区"
                    font.bold: true
                    color: root.kivoraPalette.inkSecondary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                MenuPicker {
                    objectName: "zonePicker"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    Accessible.name: "家庭时区"
                    model: root.editor ? root.editor.zoneChoices : []
                    textRole: "title"
                    valueRole: "id"
                    currentIndex: root.editor ? root.editor.zoneChoices.findIndex(row => row.id === root.editor.zone) : -1
                    onActivated: root.editor.zone = currentValue
                }

                StorybookText {
                    text: "每日上限（张）"
                    font.bold: true
                    color: root.kivoraPalette.inkSecondary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: [
                        { name: "学习合计", field: "learningCap", to: 1000 },
                        { name: "打字和阅读", field: "typingCap", to: 1000 },
                        { name: "背单词", field: "vocabularyCap", to: 1000 }
                    ]
                    delegate: editorStepper
                }

                StorybookText {
                    Layout.topMargin: 8
                    text: "每项学习获得的心愿券（张）"
                    font.bold: true
                    color: root.kivoraPalette.inkSecondary
                }
                Repeater {
                    model: [
                        { name: "指法准确率达标", field: "round", to: 100 },
                        { name: "指法速度达标额外", field: "speed", to: 100 },
                        { name: "阅读打字段落", field: "segment", to: 100 },
                        { name: "想一想每题", field: "quiz", to: 100 },
                        { name: "整篇完成", field: "complete", to: 100 },
                        { name: "背单词每 5 次有效答对", field: "vocabularyBatch", to: 100 }
                    ]
                    delegate: editorStepper
                }
            }
        }

        StorybookText {
            objectName: "learningEditorError"
            visible: text !== ""
            Layout.fillWidth: true
            text: root.editor ? root.editor.error : ""
            wrapMode: Text.Wrap
            color: "red"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        RowLayout {
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "取消"
                onClicked: root.close()
            }
            StorybookPrimaryButton {
                text: "保存"
                onClicked: root.editor.save()
            }
        }
    }

    Component {
        id: editorStepper
        ParentStepper {
            required property var modelData
            Layout.fillWidth: true
            name: modelData.name
            label: modelData.name + "  " + value
            value: root.editor ? root.editor[modelData.field] : 0
            to: modelData.to
            onStepped: next => root.editor[modelData.field] = next
        }
    }
}
