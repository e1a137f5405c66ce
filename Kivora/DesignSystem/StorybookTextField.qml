import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// A one-line text field in the storybook style: primary ink on `cardSubtle` in a rounded
// box outlined in `cardBorder`, `brandPrimary` while it has the keyboard; the placeholder in
// muted ink; half transparent when disabled; in the font of the page around it. A screen
// reader hears `Accessible.name` (the page names the field) and the text typed.
T.TextField {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: Math.max(160, placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(34, contentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    color: kivoraPalette.inkPrimary
    selectionColor: StorybookStyle.withOpacity(kivoraPalette.brandPrimary, 0.35)
    selectedTextColor: kivoraPalette.inkPrimary
    placeholderTextColor: kivoraPalette.inkMuted
    verticalAlignment: TextInput.AlignVCenter
    opacity: enabled ? 1.0 : 0.5

    StorybookText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: control.text === "" && control.preeditText === ""
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: Rectangle {
        objectName: "fieldBackground"
        radius: 10
        color: control.kivoraPalette.cardSubtle
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.kivoraPalette.brandPrimary : control.kivoraPalette.cardBorder
    }
}
