import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.Reading

// The reading page of a running session, in a scroll view filling the window as in the
// learning window.
Rectangle {
    id: root

    required property QtObject trainer
    readonly property QtObject page: view.page

    color: EnvironmentValues.kivoraPalette.canvas

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ReadingView {
            id: view
            x: 24
            y: 24
            width: parent.width - 48
            trainer: root.trainer
        }
    }
}
