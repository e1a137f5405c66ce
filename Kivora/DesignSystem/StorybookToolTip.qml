import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// A tool tip in the storybook style: the text in primary ink on a card with rounded corners
// and the theme's card outline, centred above the item it belongs to and kept inside the
// window. Declared inside that item, which decides when it shows (`visible`) and what it
// says (`text`); `delay` holds it back while the pointer only passes by. Its text may come
// from outside (a video's or a page's title) and is shown as plain text.
T.ToolTip {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    margins: 6
    horizontalPadding: 10
    verticalPadding: 6
    font.pixelSize: StorybookStyle.calloutSize
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        objectName: "toolTipText"
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: control.kivoraPalette.inkPrimary
    }

    background: Rectangle {
        objectName: "toolTipBackground"
        radius: 8
        color: control.kivoraPalette.card
        border.width: 1
        border.color: control.kivoraPalette.cardBorder
    }
}
