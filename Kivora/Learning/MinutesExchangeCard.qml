import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// Viewing minutes for tickets: four options (1, 5, 10, 20 minutes), each with its cost and
// why it cannot be bought now; picking one opens the confirmation.
StorybookCard {
    id: root

    required property RewardDashboardModel dashboard
    readonly property var palette: EnvironmentValues.kivoraPalette

    signal openLibrary()

    objectName: "minutesExchangeCard"
    accent: palette.brandWarm
    padding: 16

    ColumnLayout {
        width: parent.width
        spacing: 14

        StorybookSectionHeader {
            Layout.fillWidth: true
            title: "视频观看时长"
            subtitle: root.dashboard.minutesSubtitle
            icon: "play.rectangle.fill"
            color: root.palette.brandWarm
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: root.dashboard.minuteOptions
                delegate: InteractiveCard {
                    id: option
                    required property var modelData
                    objectName: "minutesOption" + modelData.minutes
                    readonly property bool available: modelData.enabled
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    implicitHeight: optionLabel.implicitHeight + 24
                    accent: available ? root.palette.brandGold : root.palette.inkMuted
                    cornerRadius: 14
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.description: modelData.accessibleValue

                    TapHandler {
                        enabled: option.available
                        onTapped: root.dashboard.pickMinutes(option.modelData.minutes)
                    }
                    activeFocusOnTab: option.available
                    Keys.onPressed: event => {
                        if (FocusMoves.activates(event)) {
                            event.accepted = true
                            root.dashboard.pickMinutes(option.modelData.minutes)
                        }
                    }

                    ColumnLayout {
                        id: optionLabel
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 7
                        StorybookText {
                            Layout.fillWidth: true
                            text: option.modelData.title
                            color: option.available ? root.palette.inkPrimary : root.palette.inkSecondary
                            font.pixelSize: StorybookStyle.headlineSize
                            font.bold: true
                            wrapMode: Text.Wrap
                        }
                        RowLayout {
                            spacing: 4
                            SymbolIcon {
                                name: "ticket"
                                size: StorybookStyle.subheadlineSize + 3
                                color: root.palette.inkSecondary
                            }
                            StorybookText {
                                text: option.modelData.costText
                                color: root.palette.inkSecondary
                                font.pixelSize: StorybookStyle.subheadlineSize
                            }
                        }
                        StorybookText {
                            objectName: "optionStatus"
                            visible: text !== ""
                            Layout.fillWidth: true
                            text: option.modelData.status
                            color: root.palette.inkSecondary
                            font.pixelSize: StorybookStyle.calloutSize
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
        StorybookPrimaryButton {
            objectName: "openLibraryButton"
            text: "去视频库观看"
            contentItem: SymbolLabel {
                icon: "film.stack"
                text: "去视频库观看"
                color: "white"
                font.pixelSize: StorybookStyle.bodySize
                font.weight: Font.DemiBold
            }
            onClicked: root.openLibrary()
        }
    }
}
