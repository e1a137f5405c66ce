import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// How much reward viewing time is left, or why reward viewing is blocked, with the way to
// the page where wish tickets buy viewing minutes ("去兑换时长", never disabled).
Item {
    id: root

    property int watchableSeconds: 0
    // Why reward viewing is blocked; empty when nothing blocks it.
    property string blockingReason
    readonly property bool viewingOpen: RewardTime.isOpen(watchableSeconds, blockingReason)
    readonly property color tint: viewingOpen ? kivoraPalette.brandMint : kivoraPalette.brandCoral
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal redeem()

    implicitWidth: bannerRow.implicitWidth + 28
    implicitHeight: bannerRow.implicitHeight + 28

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: root.kivoraPalette.card
    }
    Rectangle {
        objectName: "bannerTint"
        anchors.fill: parent
        radius: 16
        color: StorybookStyle.withOpacity(root.tint, StorybookStyle.isCozyNight(root.kivoraPalette) ? 0.2 : 0.11)
        border.width: 1
        border.color: StorybookStyle.withOpacity(root.tint, 0.28)
    }

    RowLayout {
        id: bannerRow
        anchors.fill: parent
        anchors.margins: 14
        spacing: 14

        StorybookIconMedallion {
            objectName: "bannerMedallion"
            icon: root.viewingOpen ? "timer" : "clock.badge.exclamationmark"
            color: root.tint
            size: 44
        }
        ColumnLayout {
            spacing: 3

            StorybookText {
                text: "奖励观看时长"
                font.pixelSize: StorybookStyle.subheadlineSize
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                objectName: "bannerLine"
                text: RewardTime.line(root.watchableSeconds, root.blockingReason)
                font.pixelSize: StorybookStyle.title3Size
                font.weight: Font.DemiBold
                font.family: "monospace"
                color: root.kivoraPalette.inkPrimary
            }
        }
        Item {
            Layout.fillWidth: true
        }
        StorybookSecondaryButton {
            text: "去兑换时长"
            onClicked: root.redeem()
        }
    }
}
