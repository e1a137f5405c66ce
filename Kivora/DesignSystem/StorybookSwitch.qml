import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// An on/off switch in the storybook style: a capsule track (brandPrimary when on,
// cardBorder when off) with a round knob that slides, without animation under reduce-motion.
// A `text` shows beside the track and is what a screen reader hears.
T.Switch {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool reduceMotion: EnvironmentValues.reduceMotion

    implicitWidth: text === "" ? 40 : 40 + spacing + implicitContentWidth
    implicitHeight: Math.max(24, implicitContentHeight)
    spacing: 8
    opacity: enabled ? 1.0 : 0.5
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    contentItem: StorybookText {
        visible: control.text !== ""
        leftPadding: 40 + control.spacing
        text: control.text
        color: control.kivoraPalette.inkPrimary
        font: control.font
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }

    indicator: Rectangle {
        objectName: "switchTrack"
        y: (control.height - height) / 2
        width: 40
        height: 24
        radius: height / 2
        color: control.checked ? control.kivoraPalette.brandPrimary : control.kivoraPalette.cardBorder

        Behavior on color {
            enabled: !control.reduceMotion
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }

        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.08)

            Behavior on x {
                enabled: !control.reduceMotion
                NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
            }
        }
    }
}
