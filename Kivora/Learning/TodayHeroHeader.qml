import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The today page's hero header: the child's mascot, the greeting, today's tickets against
// the daily cap and the tickets the child owns with the way to the rewards page.
Item {
    id: root

    required property TrainingViewState viewState
    required property TodayOverview overview
    readonly property var palette: EnvironmentValues.kivoraPalette

    signal openRewards()

    implicitHeight: row.implicitHeight + 24

    HeroGradientSurface {
        anchors.fill: parent
        cornerRadius: 20
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        ChildCompanionMascot {
            Layout.alignment: Qt.AlignVCenter
            avatar: root.viewState.childAvatar
            pose: CompanionPose.cheering
            size: 64
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 5

            StorybookText {
                objectName: "greetingLine"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
                text: root.overview.greeting + "，" + root.viewState.childName
                color: root.palette.inkPrimary
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                StorybookToolTip {
                    visible: greetingHover.hovered
                    text: root.viewState.childName
                }
                HoverHandler { id: greetingHover }
            }
            StorybookText {
                Layout.fillWidth: true
                text: "今天想从哪一课开始？"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: root.palette.inkSecondary
                font.pixelSize: StorybookStyle.calloutSize
                wrapMode: Text.Wrap
            }
            LinkButton {
                objectName: "showRouteButton"
                visible: root.overview.routeGuideHidden
                text: "显示学习路线"
                color: root.palette.brandPrimary
                font.pixelSize: StorybookStyle.subheadlineSize
                onClicked: root.overview.routeGuideHidden = false
            }
        }
        Rectangle {
            objectName: "todayTicketsCard"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 153
            implicitHeight: tickets.implicitHeight + 18
            radius: 14
            color: root.palette.card

            ColumnLayout {
                id: tickets
                anchors.fill: parent
                anchors.margins: 9
                spacing: 6
                StorybookText {
                    objectName: "todayTicketsText"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: root.overview.ticketText
                    color: root.palette.inkPrimary
                    font.pixelSize: StorybookStyle.subheadlineSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "todayTicketsGauge"
                    Layout.fillWidth: true
                    implicitHeight: 10
                    radius: 5
                    color: root.palette.cardBorder
                    Accessible.ignored: true
                    Rectangle {
                        objectName: "todayTicketsFill"
                        width: parent.width * root.overview.ticketFraction
                        height: parent.height
                        radius: 5
                        visible: width > 0
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: root.palette.brandWarm }
                            GradientStop { position: 1; color: root.palette.brandGold }
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "rewardsCard"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: rewards.implicitWidth + 18
            implicitHeight: rewards.implicitHeight + 18
            radius: 14
            color: StorybookStyle.withOpacity(root.palette.brandGold, 0.18)
            border.width: 1
            border.color: StorybookStyle.withOpacity(root.palette.brandGold, 0.4)

            ColumnLayout {
                id: rewards
                anchors.fill: parent
                anchors.margins: 9
                spacing: 5
                RowLayout {
                    spacing: 4
                    SymbolIcon {
                        name: "ticket.fill"
                        size: StorybookStyle.headlineSize + 3
                        color: root.palette.brandGold
                    }
                    StorybookText {
                        objectName: "balanceText"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: root.overview.balance + " 张心愿券"
                        color: root.palette.inkPrimary
                        font.pixelSize: StorybookStyle.headlineSize
                        font.bold: true
                    }
                }
                LinkButton {
                    objectName: "myRewardsButton"
                    text: "我的奖励"
                    color: root.palette.inkPrimary
                    font.pixelSize: StorybookStyle.subheadlineSize
                    font.bold: true
                    onClicked: root.openRewards()
                }
            }
        }
    }
}
