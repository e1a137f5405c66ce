import QtQuick
import Kivora.DesignSystem
import Kivora.Practice

// The practice page of a running round, filling the window as it does in the learning window.
Rectangle {
    id: root

    required property QtObject trainer

    color: EnvironmentValues.kivoraPalette.canvas

    PracticePage {
        anchors.fill: parent
        anchors.margins: 24
        trainer: root.trainer
    }
}
