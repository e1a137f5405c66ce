import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.AppShell

// The software-update card: automatic checks on or off, the time of the last check and
// the check button.
StorybookCard {
    id: root

    property var updates: AppUpdates

    padding: 18

    ColumnLayout {
        width: parent.width
        spacing: 12

        StorybookSectionHeader {
            Layout.fillWidth: true
            kivoraPalette: root.kivoraPalette
            title: "软件更新"
            icon: "arrow.down.circle.fill"
            color: root.kivoraPalette.brandPrimary
        }

        RowLayout {
            Layout.fillWidth: true

            Label {
                Layout.fillWidth: true
                text: "自动检查更新"
                font.pixelSize: StorybookStyle.bodySize
            }
            StorybookSwitch {
                objectName: "automaticChecksSwitch"
                kivoraPalette: root.kivoraPalette
                checked: root.updates.automaticallyChecks
                Accessible.name: "自动检查更新"
                onToggled: {
                    root.updates.automaticallyChecks = checked
                    checked = Qt.binding(() => root.updates.automaticallyChecks)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: root.kivoraPalette.cardBorder
        }

        RowLayout {
            Layout.fillWidth: true

            Text {
                objectName: "lastCheckText"
                text: root.updates.lastCheckText
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.bodySize
            }
            Item {
                Layout.fillWidth: true
            }
            CheckForUpdatesButton {
                objectName: "checkForUpdatesButton"
                kivoraPalette: root.kivoraPalette
                updates: root.updates
            }
        }
    }
}
