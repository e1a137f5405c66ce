import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// One profile's avatar, nickname, grade, input-method follow-typing and early reading
// unlock, each stored as soon as it is changed.
ColumnLayout {
    id: root

    required property string profileID
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property ProfileLearningSettings settings: settingsModel

    spacing: 8

    ProfileLearningSettings {
        id: settingsModel
        profileID: root.profileID
    }

    StorybookText {
        objectName: "learningTitle"
        text: settingsModel.title
        font.pixelSize: 18
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }

    RowLayout {
        spacing: 10
        StorybookText {
            text: "孩子头像"
            color: root.kivoraPalette.inkPrimary
        }
        ChildAvatarButton {
            profileID: root.profileID
            size: 36
            showsLabel: true
        }
    }

    RowLayout {
        visible: settingsModel.nameEditable
        spacing: 10
        StorybookTextField {
            objectName: "nicknameField"
            Layout.fillWidth: true
            placeholderText: "档案昵称"
            Accessible.name: "档案昵称"
            text: settingsModel.name
            onTextEdited: settingsModel.name = text
        }
        StorybookSecondaryButton {
            objectName: "saveNameButton"
            text: "保存昵称"
            enabled: settingsModel.canSaveName
            onClicked: settingsModel.saveName()
        }
    }

    RowLayout {
        spacing: 10
        StorybookText {
            text: "年级"
            color: root.kivoraPalette.inkPrimary
        }
        MenuPicker {
            objectName: "gradePicker"
            Layout.preferredWidth: 160
            Accessible.name: "年级"
            model: settingsModel.gradeTitles
            currentIndex: settingsModel.grade - 1
            onActivated: index => settingsModel.changeGrade(index + 1)
        }
    }

    RowLayout {
        spacing: 10
        StorybookText {
            text: "中文输入法跟打"
            color: root.kivoraPalette.inkPrimary
        }
        MenuPicker {
            objectName: "inputMethodPicker"
            Layout.preferredWidth: 240
            Accessible.name: "中文输入法跟打"
            model: settingsModel.inputMethodTitles
            currentIndex: settingsModel.inputMethodChoice
            onActivated: index => settingsModel.changeInputMethod(index)
        }
    }

    StorybookSwitch {
        objectName: "readingSwitch"
        visible: settingsModel.hasProgress && !settingsModel.readingPassed
        text: "提前解锁阅读打字"
        checked: settingsModel.readingUnlocked
        onToggled: {
            settingsModel.changeReadingUnlock(checked)
            // The switch shows what is stored, also after a refusal.
            checked = Qt.binding(() => settingsModel.readingUnlocked)
        }
    }

    RowLayout {
        objectName: "readingPassedRow"
        visible: settingsModel.hasProgress && settingsModel.readingPassed
        spacing: 10
        StorybookText {
            text: "阅读打字"
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            text: "已通过 L4 解锁"
            color: root.kivoraPalette.inkSecondary
        }
    }

    StorybookText {
        objectName: "learningError"
        Layout.fillWidth: true
        visible: text !== ""
        text: settingsModel.error
        color: "red"
        wrapMode: Text.Wrap
    }
}
