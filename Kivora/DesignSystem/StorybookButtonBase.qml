import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// A text button on a rounded rectangle; the storybook button styles set its colours.
T.Button {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool reduceMotion: EnvironmentValues.reduceMotion
    property color fillColor
    property color outlineColor: "transparent"
    property color textColor
    property real cornerRadius: 12

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: StorybookStyle.bodySize
    font.weight: Font.DemiBold
    Accessible.name: text

    contentItem: StorybookText {
        text: control.text
        font: control.font
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        objectName: "buttonBackground"
        radius: control.cornerRadius
        color: control.fillColor
        border.width: 1
        border.color: control.outlineColor
    }
}
