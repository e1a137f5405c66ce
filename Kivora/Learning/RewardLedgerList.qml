import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The child's ticket ledger: the 50 newest lines, newest first, with the tickets and
// viewing seconds each one moved.
StorybookCard {
    id: root

    required property RewardDashboardModel dashboard
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "rewardLedger"
    accent: palette.inkMuted
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 10

        StorybookSectionHeader {
            Layout.fillWidth: true
            title: "我的心愿券账本"
            icon: "ticket.fill"
            color: root.palette.brandGold
        }
        StorybookText {
            visible: root.dashboard.ledgerLines.length === 0
            Layout.fillWidth: true
            text: "获得或使用心愿券后，可以在这里查看记录。"
            color: root.palette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
        }
        Repeater {
            model: root.dashboard.ledgerLines
            delegate: StorybookCard {
                id: line
                required property var modelData
                objectName: "ledgerLine"
                Layout.fillWidth: true
                accent: root.palette[modelData.color]
                padding: 12

                RowLayout {
                    width: parent.width
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        StorybookText {
                            objectName: "ledgerNote"
                            Layout.fillWidth: true
                            text: line.modelData.note
                            color: root.palette.inkPrimary
                            font.pixelSize: StorybookStyle.headlineSize
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        StorybookText {
                            text: line.modelData.dateText
                            color: root.palette.inkSecondary
                            font.pixelSize: StorybookStyle.subheadlineSize
                        }
                    }
                    LearningBadge {
                        visible: line.modelData.secondsText !== ""
                        color: root.palette[line.modelData.secondsColor]
                        text: line.modelData.secondsText
                    }
                    LearningBadge {
                        objectName: "ledgerStars"
                        visible: line.modelData.starsText !== ""
                        icon: "ticket.fill"
                        color: root.palette[line.modelData.color]
                        text: line.modelData.starsText
                    }
                }
            }
        }
    }
}
