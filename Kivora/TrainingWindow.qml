import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.AppShell
import Kivora.App
import Kivora.ParentAccess
import Kivora.Migration
import Kivora.Learning
import Kivora.Navigation

// The main window, id "training": the child home with the learning window, the parent PIN
// card over it and, while the learning lock holds the window, the parent's unlock bar; in
// migration maintenance the migration window instead of the child home.
ApplicationWindow {
    id: trainingWindow

    objectName: "training"
    title: "Kivora"
    width: 1120
    height: 780
    minimumWidth: 920
    minimumHeight: 640
    visible: true
    color: EnvironmentValues.kivoraPalette.canvas
    // The child's window reads in the learning font; the menus keep the desktop's.
    font: DesignSystemFonts.learningFont

    // F10 or Alt+K opens the Kivora menu, Alt+G the 前往 menu.
    menuBar: KeyboardMenuBar {
        id: menuBar
        font: Qt.application.font
        letters: ["K", "G"]

        Menu {
            title: "Kivora"
            font: Qt.application.font

            Action {
                text: "检查更新…"
                enabled: AppUpdates.canCheck
                onTriggered: AppUpdates.checkForUpdates()
            }
            Action {
                text: "设置…"
                onTriggered: KivoraMacApp.openSettings()
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: "退出"
                shortcut: StandardKey.Quit
                onTriggered: KivoraMacApp.quit()
            }
        }
    }

    // The back/forward commands ("前往" with Ctrl+[ and Ctrl+]) of the focused screen, then
    // the pages of the learning window while it shows.
    Loader {
        id: historyCommands
        source: "qrc:/qt/qml/Kivora/Navigation/HistoryNavigationCommands.qml"
        onLoaded: menuBar.addMenu(item.menu)
    }
    Loader {
        active: historyCommands.status === Loader.Ready
        sourceComponent: LearningPageCommands {
            menu: historyCommands.item.menu
            viewState: content.item && content.item.shownLearning !== undefined ? content.item.shownLearning : null
        }
    }

    // While a move to another computer holds the data, the migration window is all it shows.
    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: MacMigration.maintenance ? migrationWindow : childHome
    }

    Component {
        id: childHome
        ChildHome {}
    }

    Component {
        id: migrationWindow
        MacMigrationWindow {}
    }

    // The child cannot close the window: a parent is asked first.
    TrainingWindowGuard {
        window: trainingWindow
    }

    footer: LearningLockBar {}

    PINShield {
        hostWindow: trainingWindow
    }

    KeyboardFocusFrame {}
}
