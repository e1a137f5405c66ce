import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The parents' gifts: the wish card, then one row per gift with its picture, price and
// stock, the wish button and the exchange button.
ColumnLayout {
    id: root

    required property RewardDashboardModel dashboard
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property var wish: dashboard.wishCard

    objectName: "giftShop"
    spacing: 12

    StorybookSectionHeader {
        Layout.fillWidth: true
        title: "可兑换的礼品"
        icon: "gift.fill"
        color: root.palette.brandCoral
    }
    Rectangle {
        objectName: "wishCard"
        visible: root.wish.name !== undefined
        Layout.fillWidth: true
        implicitHeight: wishColumn.implicitHeight + 32
        radius: 18
        color: StorybookStyle.withOpacity(root.palette.brandCoral, StorybookStyle.isCozyNight(root.palette) ? 0.18 : 0.11)

        ColumnLayout {
            id: wishColumn
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10
            SymbolLabel {
                icon: "heart.fill"
                text: root.wish.name !== undefined ? root.wish.name : ""
                color: root.palette.inkPrimary
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
            }
            StorybookProgressBar {
                Layout.fillWidth: true
                value: root.wish.value !== undefined ? root.wish.value : 0
                total: root.wish.total !== undefined ? root.wish.total : 1
                tint: root.palette.brandCoral
                Accessible.name: "心愿进度"
            }
            StorybookText {
                objectName: "wishText"
                Layout.fillWidth: true
                text: root.wish.text !== undefined ? root.wish.text : ""
                color: root.palette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
    StorybookText {
        visible: root.dashboard.catalogEmpty
        Layout.fillWidth: true
        text: "家长添加的礼品会显示在这里。"
        color: root.palette.inkSecondary
        font.pixelSize: StorybookStyle.bodySize
    }
    Repeater {
        model: root.dashboard.giftRows
        delegate: GiftShopRow {
            Layout.fillWidth: true
            dashboard: root.dashboard
        }
    }
}
