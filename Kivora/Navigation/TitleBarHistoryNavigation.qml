import QtQuick
import Kivora.DesignSystem
import Kivora.Navigation

// The header row at the top of a window whose screen owns a navigator: the history
// buttons at its leading edge, and the navigator published for the window so that the
// history commands act on it while the window has focus. While `hidden` (a reward video
// fills the screen, say) the row has no buttons and no height and publishes nothing.
Item {
    id: root

    property HistoryNavigation navigator
    property bool hidden: false
    property var tint
    property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: hidden ? 0 : buttons.implicitWidth + 2 * 12
    implicitHeight: hidden ? 0 : 50

    Loader {
        id: buttons
        active: !root.hidden
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: HistoryNavigationButtons {
            navigator: root.navigator
            tint: root.tint
            kivoraPalette: root.kivoraPalette
        }
    }

    HistoryNavigationPublisher {
        navigation: root.hidden ? null : root.navigator
    }
}
