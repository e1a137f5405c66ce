import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The confirmation of one purchase: what is bought, what it costs and what remains. It
// shows while the dashboard holds a purchase and cannot be closed while it is processed.
StorybookSheet {
    id: root

    required property RewardDashboardModel dashboard
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "purchaseSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: dashboard.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    padding: 24
    // Closed by Escape: the pick is dropped, as with "取消".
    onClosed: if (dashboard.hasPurchase) dashboard.cancelPurchase()

    // Opens with a pick and closes when it is dropped or processed.
    property Connections purchaseFollower: Connections {
        target: root.dashboard
        function onPurchaseChanged() {
            if (root.dashboard.hasPurchase)
                root.open()
            else
                root.close()
        }
    }

    background: Rectangle {
        radius: 18
        color: root.palette.canvas
        border.width: 1
        border.color: root.palette.cardBorder
    }

    // At least 350 points of content beside the padding.
    width: Math.max(350 + leftPadding + rightPadding, implicitWidth)

    contentItem: ColumnLayout {
        spacing: 16

        StorybookSectionHeader {
            Layout.fillWidth: true
            title: "确认兑换"
            icon: "ticket.fill"
            color: root.palette.brandGold
        }
        StorybookCard {
            Layout.fillWidth: true
            accent: root.palette.brandGold
            padding: 16
            ColumnLayout {
                width: parent.width
                spacing: 10
                StorybookText {
                    objectName: "purchaseTitle"
                    Layout.fillWidth: true
                    text: root.dashboard.purchaseTitle
                    color: root.palette.inkPrimary
                    font.pixelSize: StorybookStyle.title3Size
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                StorybookText {
                    objectName: "purchaseCost"
                    Layout.fillWidth: true
                    text: root.dashboard.purchaseCostText
                    color: root.palette.inkPrimary
                    font.pixelSize: StorybookStyle.bodySize
                    wrapMode: Text.Wrap
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            enabled: !root.dashboard.busy
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                objectName: "cancelPurchaseButton"
                text: "取消"
                onClicked: root.dashboard.cancelPurchase()
            }
            StorybookPrimaryButton {
                objectName: "confirmPurchaseButton"
                text: root.dashboard.busy ? "兑换中…" : "确认兑换"
                onClicked: root.dashboard.confirm()
            }
        }
    }
}
