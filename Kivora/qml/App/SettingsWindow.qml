import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.AppShell
import Kivora.App

// The settings window, fixed at 880 × 580: the about page with the update settings, and
// over it, while the parent PIN record is damaged, the administrator's repair.
ApplicationWindow {
    id: settingsWindow

    objectName: "settings"
    title: "设置"
    width: 880
    height: 580
    minimumWidth: 880
    maximumWidth: 880
    minimumHeight: 580
    maximumHeight: 580
    color: EnvironmentValues.kivoraPalette.canvas

    MacAboutView {
        anchors.fill: parent
    }

    ParentPINRepair {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: MacAdmin.damaged
    }

    PINShield {
        hostWindow: settingsWindow
    }

    Shortcut {
        sequence: StandardKey.Quit
        onActivated: KivoraMacApp.quit()
    }
}
