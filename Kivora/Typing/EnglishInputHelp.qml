import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Typing

// A notice above a typing exercise while the keyboard input source is a Chinese one (key
// capture then swallows letters): a switch to English and, on request or when switching
// fails, the manual steps for this desktop's input method menu. Hidden, it takes no space.
ColumnLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property alias model: helpModel

    // The manual steps name the menus of the desktop's input method framework.
    readonly property var desktopSteps: ({
        "ibus": {
            "failure": "请用右上角的输入菜单切换。",
            "open": "1. 看屏幕最上方，点右上角的输入法图标（可能显示「拼」）。",
            "choose": "2. 在列表里点「英语（美国）」或英文键盘，再回到这里继续练习。",
            "parent": "找不到英文键盘？请家长在「设置 → 键盘 → 输入源」里添加「英语（美国）」。"
        },
        "fcitx": {
            "failure": "请用输入法菜单切换。",
            "open": "1. 点任务栏托盘里的输入法图标（可能显示「拼」）。",
            "choose": "2. 在列表里点「键盘 - 英语（美国）」或英文键盘，再回到这里继续练习。",
            "parent": "找不到英文键盘？请家长在「Fcitx 5 配置 → 输入法」里添加「键盘 - 英语（美国）」。"
        }
    })
    readonly property var steps: desktopSteps[helpModel.framework] || desktopSteps["ibus"]

    spacing: 8
    visible: helpModel.visible

    EnglishInputHelpModel { id: helpModel }

    Text {
        objectName: "headline"
        text: "这道练习要用英文字母。"
        font.pixelSize: StorybookStyle.headlineSize
        font.weight: Font.DemiBold
        color: root.kivoraPalette.inkPrimary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }

    RowLayout {
        spacing: 8

        StorybookPrimaryButton {
            objectName: "switchButton"
            text: "切换到英文输入"
            onClicked: helpModel.switchToEnglish()
        }
        StorybookSecondaryButton {
            objectName: "stepsButton"
            text: helpModel.showSteps ? "收起步骤" : "怎么手动切换？"
            onClicked: helpModel.toggleSteps()
        }
    }

    Text {
        objectName: "failureLine"
        visible: helpModel.showSteps && helpModel.failed
        text: root.steps.failure
        font.pixelSize: StorybookStyle.bodySize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "stepOpen"
        visible: helpModel.showSteps
        text: root.steps.open
        font.pixelSize: StorybookStyle.bodySize
        color: root.kivoraPalette.inkPrimary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "stepChoose"
        visible: helpModel.showSteps
        text: root.steps.choose
        font.pixelSize: StorybookStyle.bodySize
        color: root.kivoraPalette.inkPrimary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "parentHint"
        visible: helpModel.showSteps
        text: root.steps.parent
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
        Layout.fillWidth: true
        wrapMode: Text.Wrap
    }
}
