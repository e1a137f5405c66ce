import QtQuick
import QtQuick.Templates as T

// A plain capsule button: an optional symbol, then the text; the whole capsule takes clicks.
// An option of a picker is a `CapsuleChoice`, which screen readers hear as chosen or not.
T.AbstractButton {
    id: control

    property string symbol: ""
    property color symbolColor: textColor
    property color textColor: "black"
    property color fillColor: "transparent"
    property color outlineColor: "transparent"
    property bool selected: false

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    horizontalPadding: 10
    verticalPadding: 6
    font.pixelSize: StorybookStyle.subheadlineSize
    font.weight: selected ? Font.Bold : Font.Medium
    Accessible.name: text

    contentItem: CapsuleLabel {
        capsule: control
    }

    background: Rectangle {
        radius: height / 2
        color: control.fillColor
        border.width: 1
        border.color: control.outlineColor
    }
}
