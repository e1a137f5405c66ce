import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Navigation
import Kivora.Learning
import "qrc:/qt/qml/Kivora/DesignSystem/TaskFocus.js" as TaskFocus

// The whole content of the training window while a child is signed in: the ledger-recovery
// banner across the top, the side column, the header row with the history buttons and the
// current page over the canvas gradient, the leave confirmation and the save-failure alert.
// F6 and Ctrl+Tab move the keyboard between the side column and the page.
Item {
    id: root

    required property string profileID
    // Whether the child chooser offers at least two profiles.
    property bool canSwitchChild: false
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property TrainingViewState viewState: state
    readonly property QtObject model: state.model

    // The child asked to go back to the chooser, or for the parent centre.
    signal switchChild()
    signal openParentCenter()

    TrainingViewState {
        id: state
        profileID: root.profileID
        onSwitchChildRequested: root.switchChild()
        onParentCenterRequested: root.openParentCenter()
    }

    Component.onCompleted: state.shown()

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.kivoraPalette.canvasGradientTop }
            GradientStop { position: 1; color: root.kivoraPalette.canvasGradientBottom }
        }
    }

    // The ledger-recovery banner across the whole window, over the side column and the page.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        WalletRecoveryBanner {
            Layout.fillWidth: true
            viewState: state
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            LearningSideColumn {
                id: sideColumn
                Layout.fillHeight: true
                Layout.minimumWidth: 248
                Layout.maximumWidth: 248
                viewState: state
                canSwitchChild: root.canSwitchChild
            }
            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: root.kivoraPalette.sidebarDivider
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                TitleBarHistoryNavigation {
                    id: history
                    Layout.fillWidth: true
                    navigator: state.navigator
                    kivoraPalette: root.kivoraPalette
                }
                LearningPageSwitch {
                    id: pageSwitch
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    viewState: state
                    // The side column's row of the new page was pressed, or a history button:
                    // the keyboard stays on it for the next row or step.
                    keepsFocus: item => (item.sidebarRow === true && item.page === state.highlightedPage)
                                        || TaskFocus.holds(history, item)
                }
            }
        }
    }

    PaneSwitchShortcut {
        enabled: root.visible
        column: sideColumn
        pageArea: pageSwitch
        columnEntry: () => sideColumn.currentRow()
    }

    StorybookDialog {
        id: leaveDialog
        objectName: "leaveDialog"
        title: "离开这轮练习？"
        message: "离开后，本轮未完成的练习不会记录成绩。"
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 440)
        modal: true
        Overlay.modal: Rectangle { color: StorybookStyle.sheetDimming }
        visible: state.leaveGuard !== null && state.leaveGuard.pending
        closePolicy: Popup.CloseOnEscape
        onClosed: if (state.leaveGuard.pending) state.leaveGuard.dismiss()

        buttons: [
            StorybookSecondaryButton {
                objectName: "stayButton"
                text: "留在练习"
                onClicked: state.leaveGuard.dismiss()
            },
            StorybookPrimaryButton {
                objectName: "confirmLeaveButton"
                text: state.leaveGuard ? state.leaveGuard.confirmText : ""
                onClicked: state.leaveGuard.confirm()
            }
        ]
    }

    StorybookDialog {
        objectName: "saveFailureAlert"
        title: "进度保存遇到问题"
        message: root.model ? root.model.error : ""
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 440)
        modal: true
        Overlay.modal: Rectangle { color: StorybookStyle.sheetDimming }
        visible: root.model !== null && root.model.error !== ""
        closePolicy: Popup.CloseOnEscape
        onClosed: state.dismissFailure()

        buttons: [
            StorybookPrimaryButton {
                objectName: "retryButton"
                text: "重试"
                onClicked: state.retryAfterFailure()
            }
        ]
    }
}
