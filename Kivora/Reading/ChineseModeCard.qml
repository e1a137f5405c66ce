import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// How Chinese passages are typed: pinyin letters, the input method, or a choice of both.
StorybookCard {
    id: root

    required property ReadingPageModel page
    property var card: ({})

    accent: kivoraPalette.brandMint

    ColumnLayout {
        width: parent.width
        spacing: 10
        StorybookSectionHeader {
            title: "中文练习方式"
            icon: "keyboard"
            color: root.kivoraPalette.brandMint
        }
        ReadingText {
            visible: text !== ""
            Layout.fillWidth: true
            text: root.card.text ?? ""
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
        }
        StorybookSegmentedPicker {
            objectName: "chineseModePicker"
            visible: root.card.stateValue === ReadingPageModel.Picker
            Accessible.name: "中文练习方式"
            options: [false, true]
            title: option => option ? "系统中文输入法跟打" : "拼音字母跟打"
            selection: root.page.useChineseInputMethod
            accent: root.kivoraPalette.brandMint
            onActivated: option => root.page.useChineseInputMethod = option
        }
        ReadingText {
            objectName: "chineseModeInstruction"
            visible: root.card.stateValue !== ReadingPageModel.PinyinOnly
            Layout.fillWidth: true
            text: root.card.instruction ?? ""
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
            wrapMode: Text.Wrap
        }
    }
}
