import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The child's wish-ticket shop: balance and viewing figures, viewing minutes, gifts with
// the wish, the gift orders and the ledger. Every purchase goes through the confirmation
// sheet. Its message, pick and busy state start afresh each time the page is made.
ColumnLayout {
    id: root

    required property TrainingViewState viewState
    readonly property RewardDashboardModel dashboard: shop
    readonly property PurchaseConfirmationSheet confirmationSheet: sheet
    readonly property var palette: EnvironmentValues.kivoraPalette

    // "去视频库观看": the child asked for the video library.
    signal openLibrary()

    objectName: "rewardDashboardPage"
    spacing: 16

    RewardDashboardModel {
        id: shop
        viewState: root.viewState
    }

    RewardBalanceHeader {
        Layout.fillWidth: true
        dashboard: shop
    }
    RowLayout {
        objectName: "dashboardMessage"
        visible: shop.message !== ""
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            name: "info.circle"
            color: root.palette.inkSecondary
        }
        StorybookText {
            objectName: "dashboardMessageText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: shop.message
            color: root.palette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }
    }
    MinutesExchangeCard {
        Layout.fillWidth: true
        dashboard: shop
        onOpenLibrary: root.openLibrary()
    }
    GiftShopSection {
        Layout.fillWidth: true
        dashboard: shop
    }
    GiftOrderHistory {
        Layout.fillWidth: true
        dashboard: shop
    }
    RewardLedgerList {
        Layout.fillWidth: true
        dashboard: shop
    }

    PurchaseConfirmationSheet {
        id: sheet
        dashboard: shop
    }
}
