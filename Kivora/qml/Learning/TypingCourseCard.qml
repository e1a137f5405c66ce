import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The way into the typing course: the level the child practises, its lesson and target
// speed, the button that starts the warm-up (the finger tutorial the first time) and the
// one that shows the finger tutorial again.
StorybookCard {
    id: root

    required property QtObject trainer

    objectName: "typingCourseCard"
    accent: kivoraPalette.inkSecondary
    padding: 20

    ColumnLayout {
        width: parent.width
        spacing: 16

        StorybookSectionHeader {
            Layout.fillWidth: true
            kivoraPalette: root.kivoraPalette
            title: "打字课程"
            icon: "keyboard"
            color: root.kivoraPalette.brandPrimary
        }
        Text {
            objectName: "courseLevel"
            Layout.fillWidth: true
            text: "L" + root.trainer.level + " · " + root.trainer.lessonName
                  + "：每分钟打对 " + root.trainer.lessonTargetSpeed + " 个字符，准确率 95% 就算达标。"
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }
        RowLayout {
            spacing: 12
            StorybookPrimaryButton {
                objectName: "openCourseButton"
                kivoraPalette: root.kivoraPalette
                text: "开始练习"
                onClicked: root.trainer.openCourse(false)
            }
            StorybookSecondaryButton {
                objectName: "replayTutorialButton"
                kivoraPalette: root.kivoraPalette
                text: "重看指法"
                onClicked: root.trainer.openCourse(true)
            }
        }
    }
}
