import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The one-line banner across the learning window while the signed-in child's ticket
// ledger awaits the parent's recovery; the window shows it while `shown` holds.
Rectangle {
    id: root

    required property TrainingViewState viewState
    readonly property bool shown: recovery.bannerShown
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "walletRecoveryBanner"
    visible: shown
    implicitHeight: shown ? row.implicitHeight + 16 : 0
    color: StorybookStyle.withOpacity(palette.brandWarm, 0.16)

    WalletRecoveryState {
        id: recovery
        viewState: root.viewState
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        SymbolIcon {
            name: "ticket"
            size: StorybookStyle.calloutSize + 4
            color: root.palette.brandWarm
        }
        StorybookText {
            Layout.fillWidth: true
            text: "心愿券账本待恢复，学习进度照常保存，暂时不发券。"
            color: root.palette.inkPrimary
            font.pixelSize: StorybookStyle.calloutSize
            elide: Text.ElideRight
        }
        StorybookSecondaryButton {
            objectName: "bannerParentCenterButton"
            text: "家长管理"
            font.pixelSize: StorybookStyle.calloutSize
            verticalPadding: 4
            onClicked: root.viewState.requestParentCenter()
        }
    }
}
