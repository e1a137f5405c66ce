import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// A text area of several lines in the storybook style of `StorybookTextField`.
T.TextArea {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: Math.max(160, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(64, contentHeight + topPadding + bottomPadding)
    padding: 8
    leftPadding: 10
    rightPadding: 10
    color: kivoraPalette.inkPrimary
    selectionColor: StorybookStyle.withOpacity(kivoraPalette.brandPrimary, 0.35)
    selectedTextColor: kivoraPalette.inkPrimary
    placeholderTextColor: kivoraPalette.inkMuted
    wrapMode: TextEdit.Wrap
    opacity: enabled ? 1.0 : 0.5

    StorybookText {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        visible: control.text === "" && control.preeditText === ""
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }

    background: Rectangle {
        radius: 10
        color: control.kivoraPalette.cardSubtle
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.kivoraPalette.brandPrimary : control.kivoraPalette.cardBorder
    }
}
