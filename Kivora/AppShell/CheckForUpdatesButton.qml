import QtQuick
import Kivora.DesignSystem
import Kivora.AppShell

// "检查更新…": starts an update check; disabled while none can start.
StorybookSecondaryButton {
    property var updates: AppUpdates

    text: "检查更新…"
    enabled: updates.canCheck
    onClicked: updates.checkForUpdates()
}
