import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// In place of the rewards and videos pages of a child kept only on this computer whose
// ticket ledger awaits the parent's recovery; the host shows it while `shown` holds.
Item {
    id: root

    required property TrainingViewState viewState
    readonly property bool shown: recovery.noticeShown
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "walletRecoveryNotice"
    implicitHeight: column.implicitHeight + 80

    WalletRecoveryState {
        id: recovery
        viewState: root.viewState
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        spacing: 12

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "ticket"
            size: 44
            color: root.palette.inkSecondary
        }
        StorybookText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "心愿券账本需要家长恢复"
            color: root.palette.inkPrimary
            font.pixelSize: StorybookStyle.title3Size + 2
            font.bold: true
            wrapMode: Text.Wrap
        }
        StorybookText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "请家长在「家长管理 → 心愿券流水」恢复你的账本。恢复前可以继续学习，练习照常保存，暂时不发券。"
            color: root.palette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }
        StorybookPrimaryButton {
            objectName: "noticeParentCenterButton"
            Layout.alignment: Qt.AlignHCenter
            text: "打开家长管理"
            onClicked: root.viewState.requestParentCenter()
        }
    }
}
