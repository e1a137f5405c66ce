import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// Before typing a section: the tickets it can earn, the curriculum, the practice group, the
// passage to read (with read-aloud), the input mode of a Chinese work and "开始打字".
ColumnLayout {
    id: root

    required property ReadingPageModel page
    property color accent
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var practice: page.practice

    spacing: 16

    ReadingText {
        Layout.fillWidth: true
        text: root.practice.ticketLine ?? ""
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.bodySize
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        visible: (root.practice.curriculumLine ?? "") !== ""
        spacing: 4
        ReadingText {
            text: root.practice.curriculumLine ?? ""
            font.pixelSize: StorybookStyle.headlineSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
        ReadingText {
            text: root.practice.curriculumReference ?? ""
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
    }
    ReadingText {
        visible: text !== ""
        text: root.practice.groupLine ?? ""
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.bodySize
    }
    StorybookCard {
        Layout.fillWidth: true
        accent: root.accent
        ColumnLayout {
            width: parent.width
            spacing: 12
            StorybookSectionHeader {
                title: "读一读"
                icon: "book.pages"
                color: root.accent
            }
            ReadingText {
                Layout.fillWidth: true
                text: root.practice.guide ?? ""
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
            ReadingText {
                Layout.fillWidth: true
                visible: text !== ""
                text: root.practice.meaning ?? ""
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
            ReadingText {
                objectName: "sectionText"
                Layout.fillWidth: true
                text: root.practice.text ?? ""
                font.pixelSize: StorybookStyle.title3Size
                lineHeight: 1.3
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
            SpeechButton {
                text: root.practice.text ?? ""
                language: root.practice.speechLanguage ?? "zh-CN"
                title: "朗读"
            }
            ReadingText {
                Layout.fillWidth: true
                text: root.practice.source ?? ""
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    StorybookSegmentedPicker {
        visible: root.practice.showInputModePicker ?? false
        Accessible.name: "输入方式"
        options: [false, true]
        title: option => option ? "系统中文输入法" : "拼音字母"
        selection: root.practice.inputMethod ?? false
        accent: root.kivoraPalette.brandMint
        onActivated: option => root.page.selectInputMode(option)
    }
    StorybookPrimaryButton {
        text: "开始打字"
        onClicked: root.page.beginTyping()
    }
}
