import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The shop's header: its title, the four figures (balance, watchable now, banked, bought
// in all), the exchange rule, why viewing is blocked and the time kept for later.
Item {
    id: root

    required property RewardDashboardModel dashboard
    readonly property var palette: EnvironmentValues.kivoraPalette

    implicitHeight: column.implicitHeight + 40

    SoftShadow {
        anchors.fill: surface
        anchors.margins: -reach
        cornerRadius: surface.cornerRadius
        verticalOffset: 2
        blurRadius: 4
        color: root.palette.cardShadow
    }
    HeroGradientSurface {
        id: surface
        anchors.fill: parent
        cornerRadius: 22
        outline: StorybookStyle.withOpacity(root.palette.brandGold, 0.45)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        RowLayout {
            spacing: 12
            StorybookIconMedallion {
                icon: "ticket.fill"
                color: root.palette.brandGold
                size: 48
            }
            StorybookText {
                text: "心愿小铺"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                color: root.palette.inkPrimary
                font.pixelSize: StorybookStyle.largeTitleSize
                font.bold: true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: [
                    { name: "balanceTile", title: "心愿券余额", value: root.dashboard.balanceText, large: true },
                    { name: "watchableTile", title: "当前可看时长", value: root.dashboard.watchableText, large: false },
                    { name: "bankedTile", title: "剩余待用", value: root.dashboard.bankedText, large: false },
                    { name: "redeemedTile", title: "累计已兑换", value: root.dashboard.redeemedText, large: false }
                ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: modelData.name
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumHeight: 86
                    implicitHeight: tile.implicitHeight + 16
                    radius: 14
                    color: root.palette.card
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.title + " " + modelData.value

                    ColumnLayout {
                        id: tile
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        spacing: 4
                        StorybookText {
                            Layout.fillWidth: true
                            text: modelData.title
                            color: root.palette.inkSecondary
                            font.pixelSize: StorybookStyle.subheadlineSize
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        StorybookText {
                            objectName: "tileValue"
                            Layout.fillWidth: true
                            text: modelData.value
                            color: modelData.large ? root.palette.brandGold : root.palette.inkPrimary
                            font.pixelSize: modelData.large ? StorybookStyle.largeTitleSize : 19
                            font.bold: true
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 12
                        }
                        Item { Layout.fillHeight: true }
                    }
                }
            }
        }
        StorybookText {
            objectName: "ruleText"
            Layout.fillWidth: true
            text: root.dashboard.ruleText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: root.palette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
        LearningBadge {
            objectName: "blockReasonBadge"
            visible: root.dashboard.blockReason !== ""
            icon: "info.circle.fill"
            color: root.palette.brandWarm
            text: root.dashboard.blockReason
        }
        StorybookText {
            objectName: "savedForLaterText"
            visible: text !== ""
            Layout.fillWidth: true
            text: root.dashboard.savedForLaterText
            color: root.palette.inkSecondary
            font.pixelSize: StorybookStyle.calloutSize
            wrapMode: Text.Wrap
        }
    }
}
