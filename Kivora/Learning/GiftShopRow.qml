import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// One gift of the shop: picture (or a gift medallion), name, description, price and stock;
// the tickets still missing, the wish button and the exchange button.
StorybookCard {
    id: root

    required property RewardDashboardModel dashboard
    required property var modelData
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property var gift: modelData

    objectName: "giftRow-" + gift.id
    accent: gift.isWish ? palette.brandCoral : palette.brandGold
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                objectName: "giftImage-" + root.gift.id
                visible: root.gift.picture !== ""
                Layout.alignment: Qt.AlignTop
                implicitWidth: 76
                implicitHeight: 76
                radius: 14
                color: root.palette.cardSubtle
                border.width: 1
                border.color: root.palette.cardBorder
                clip: true
                Accessible.role: Accessible.Graphic
                Accessible.name: root.gift.name + "的图片"
                Image {
                    anchors.fill: parent
                    anchors.margins: 4
                    source: root.gift.picture
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
            }
            StorybookIconMedallion {
                visible: root.gift.picture === ""
                Layout.alignment: Qt.AlignTop
                icon: "gift.fill"
                color: root.palette.brandWarm
                size: 76
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 7
                StorybookText {
                    Layout.fillWidth: true
                    text: root.gift.name
                    color: root.palette.inkPrimary
                    font.pixelSize: StorybookStyle.title3Size
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                StorybookText {
                    objectName: "giftDescription-" + root.gift.id
                    visible: root.gift.details !== ""
                    Layout.fillWidth: true
                    text: root.gift.details
                    color: root.palette.inkSecondary
                    font.pixelSize: StorybookStyle.bodySize
                    wrapMode: Text.Wrap
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    LearningBadge {
                        icon: "ticket.fill"
                        color: root.palette.brandGold
                        text: root.gift.priceText
                    }
                    LearningBadge {
                        objectName: "giftStock"
                        color: root.palette[root.gift.remainingColor]
                        text: root.gift.remainingText
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            StorybookText {
                objectName: "giftShortfall"
                visible: text !== ""
                text: root.gift.shortfallText
                color: root.palette.inkSecondary
                font.pixelSize: StorybookStyle.calloutSize
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                id: wishButton
                objectName: "wishButton"
                text: root.gift.wishText
                checkable: false
                Accessible.selected: root.gift.isWish
                contentItem: SymbolLabel {
                    icon: root.gift.wishIcon
                    text: root.gift.wishText
                    color: wishButton.textColor
                    font.pixelSize: StorybookStyle.bodySize
                    font.weight: Font.DemiBold
                }
                onClicked: root.dashboard.chooseWish(root.gift.id)
            }
            StorybookPrimaryButton {
                objectName: "exchangeButton"
                text: root.gift.exchangeText
                enabled: root.gift.canExchange
                onClicked: root.dashboard.pickGift(root.gift.id)
            }
        }
    }
}
