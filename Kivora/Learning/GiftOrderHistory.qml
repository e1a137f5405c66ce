import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The child's gift orders, newest first, each with its status (and whether it still
// waits to reach the family), date, price and the parent's message.
StorybookCard {
    id: root

    required property RewardDashboardModel dashboard
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "giftOrderHistory"
    accent: palette.inkMuted
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 12

        StorybookSectionHeader {
            Layout.fillWidth: true
            title: "礼品兑换记录"
            icon: "shippingbox.fill"
            color: root.palette.brandWarm
        }
        StorybookText {
            visible: root.dashboard.orderCards.length === 0
            text: "还没有兑换礼品。"
            color: root.palette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
        }
        Repeater {
            model: root.dashboard.orderCards
            delegate: StorybookCard {
                id: order
                required property var modelData
                objectName: "order-" + modelData.id
                Layout.fillWidth: true
                accent: root.palette[modelData.color]
                padding: 16

                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        StorybookText {
                            Layout.fillWidth: true
                            text: order.modelData.name
                            color: root.palette.inkPrimary
                            font.pixelSize: StorybookStyle.headlineSize
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        LearningBadge {
                            objectName: "orderStatus"
                            color: root.palette[order.modelData.color]
                            text: order.modelData.statusText
                        }
                    }
                    Image {
                        visible: order.modelData.picture !== ""
                        source: order.modelData.picture
                        sourceSize.width: 80
                        sourceSize.height: 70
                        fillMode: Image.PreserveAspectFit
                    }
                    StorybookText {
                        text: order.modelData.dateText
                        color: root.palette.inkPrimary
                        font.pixelSize: StorybookStyle.subheadlineSize
                    }
                    StorybookText {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: order.modelData.details
                        color: root.palette.inkSecondary
                        font.pixelSize: StorybookStyle.bodySize
                        wrapMode: Text.Wrap
                    }
                    StorybookText {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: order.modelData.message
                        color: root.palette.inkSecondary
                        font.pixelSize: StorybookStyle.bodySize
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
