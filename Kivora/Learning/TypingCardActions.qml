import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The typing card's two buttons, side by side when the width allows, else one under the
// other. "开始练打字" moves the course to the highest open lesson first, then opens it.
GridLayout {
    id: root

    required property Trainer trainer
    readonly property bool sideBySide: start.implicitWidth + 6 + course.implicitWidth <= width

    signal openCourse()

    columns: sideBySide ? 2 : 1
    columnSpacing: 6
    rowSpacing: 4

    StorybookPrimaryButton {
        id: start
        objectName: "startTypingButton"
        text: "开始练打字"
        onClicked: {
            if (root.trainer.level !== root.trainer.unlockedLevel)
                root.trainer.level = root.trainer.unlockedLevel
            root.trainer.openCourse(false)
        }
    }
    StorybookSecondaryButton {
        id: course
        objectName: "viewCourseButton"
        text: "查看课程"
        onClicked: root.openCourse()
    }
}
