import QtQuick
import QtQuick.Templates as T

// One option of a capsule picker, drawn like `CapsuleButton`, that screen readers meet as a
// radio button, checked while it is the `selected` option. The picker owns the choice: a
// click reports it (`clicked`) and the check follows `selected` again.
T.RadioButton {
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
    // The picker's selection, not the click, decides what is checked.
    autoExclusive: false
    checked: selected
    Accessible.name: text
    // Said outright: the check follows `selected`, which a click does not change by itself.
    Accessible.checkable: true
    Accessible.checked: selected
    onClicked: checked = Qt.binding(() => control.selected)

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
