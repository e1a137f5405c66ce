import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// What the child home shows when the start opened no profile store: the start's sentence,
// what a person can do about it, "重试" to run the start again and, for a profile file that
// cannot be read, the way to the parent area.
Item {
    id: root

    required property int problem
    required property string message
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool profileStoreProblem: problem === ChildSessionModel.ProfileStoreProblem

    signal retryRequested()
    signal parentCenterRequested()

    // The page's main action takes the keyboard: the parent area for a damaged profile
    // file, "重试" otherwise.
    function focusMainAction() {
        if (visible)
            (profileStoreProblem ? parentCenterButton : retryButton).forceActiveFocus()
    }

    onVisibleChanged: focusMainAction()
    onProblemChanged: focusMainAction()
    Component.onCompleted: focusMainAction()

    function advice() {
        switch (problem) {
        case ChildSessionModel.KeychainProblem:
            return "Kivora 把孩子心愿券账本的密钥保存在桌面的钥匙串（密钥环）里，现在读不到它。"
                 + "请在系统弹出的窗口中创建或解锁默认钥匙串（通常名为“登录”），"
                 + "也可以在“密码和密钥”中解锁它，然后点“重试”。"
        case ChildSessionModel.ProfileStoreProblem:
            return "孩子档案文件无法读取，它已原样保留，没有被改动。"
                 + "请家长进入家长管理处理，或修复、恢复这个文件后点“重试”。"
        default:
            return "请检查磁盘空间和数据文件夹的权限，然后点“重试”。"
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.kivoraPalette.canvas
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 560)
        spacing: 16

        Text {
            objectName: "startProblemMessage"
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.title3Size
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "startProblemAdvice"
            Layout.fillWidth: true
            text: root.advice()
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
        }

        RowLayout {
            spacing: 12

            StorybookPrimaryButton {
                id: retryButton
                objectName: "startProblemRetry"
                text: "重试"
                onClicked: root.retryRequested()
            }

            StorybookCompactButton {
                id: parentCenterButton
                objectName: "startProblemParentCenter"
                visible: root.profileStoreProblem
                text: "家长管理"
                onClicked: root.parentCenterRequested()
            }
        }
    }
}
