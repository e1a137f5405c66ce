import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.App
import Kivora.ParentAccess
import Kivora.Migration

// The settings window, fixed at 880 × 580 (smaller only on a screen whose free area is
// smaller; the program places it over the training window): the locked parent settings,
// which open into the parent centre (in migration maintenance, the migration window).
// Showing the window reads the parent-access state afresh; hiding it locks the settings again.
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

    onVisibleChanged: {
        if (MacMigration.maintenance)
            return
        if (visible)
            MacAdmin.refresh()
        else
            content.item.settings.lock()
    }

    // In migration maintenance the settings window shows the migration window as well.
    // Escape that nothing inside took (a field, a sheet or a menu closes on its own first)
    // closes the window as its close button does.
    Loader {
        id: content
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: settingsWindow.close()
        sourceComponent: MacMigration.maintenance ? migrationWindow : lockedSettings
    }

    Component {
        id: lockedSettings
        LockedParentSettings {}
    }

    Component {
        id: migrationWindow
        MacMigrationWindow {}
    }

    PINShield {
        hostWindow: settingsWindow
    }

    // Inside an item: Qt holds back a window's shortcuts under an open sheet only for those
    // that stand in an item of it.
    Item {
        Shortcut {
            sequence: StandardKey.Quit
            onActivated: KivoraMacApp.quit()
        }
        // Ctrl+W, as the close button.
        Shortcut {
            sequence: StandardKey.Close
            onActivated: settingsWindow.close()
        }
    }

    KeyboardFocusFrame {}
}
