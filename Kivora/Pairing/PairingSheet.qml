import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.Pairing

// The family pairing page as a sheet over its window, made anew each time it opens. The
// parent verification (the window's shield) appears over it. "完成" asks the owner to close it.
StorybookSheet {
    id: root

    property bool shown: false
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property Item view: content.item

    signal closeRequested()

    objectName: "pairingSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: Popup.NoAutoClose
    padding: 20
    visible: shown

    background: Rectangle {
        radius: 16
        color: root.kivoraPalette.canvas
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: Loader {
        id: content
        active: root.shown
        sourceComponent: MacPairingView {
            onDone: root.closeRequested()
        }
    }
}
