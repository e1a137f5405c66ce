import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// A dialog in the design system's look, instead of the standard grey one: a card of the
// theme with rounded corners, the title in bold primary ink, the message (plain text) in
// secondary ink and the buttons (storybook buttons, given in `buttons`) at its trailing
// edge, over the dimmed window. It takes the keyboard as a sheet does (`SheetFocus`): on its
// first button, Tab kept inside, Escape as its cancel, and back to the control that opened it.
Dialog {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string message: ""
    property alias buttons: buttonRow.data

    // A readable width of its own, narrower than the window: never the width of the unwrapped
    // title or message, which the wrapped texts would change again (a binding loop).
    implicitWidth: Math.max(0, Math.min(440, (Overlay.overlay ? Overlay.overlay.width : 480) - 40))
    padding: 22
    topPadding: 8
    Overlay.modal: Rectangle { color: StorybookStyle.sheetDimming }
    SheetFocus.enabled: true

    background: Rectangle {
        objectName: "dialogBackground"
        radius: 18
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    // The title and the message wrap at the dialog's own readable width, not at the size the
    // popup gives its parts: a popup placed or fitted into the window resizes them while their
    // heights make its own height, which would wrap them again (a binding loop).
    header: Item {
        implicitHeight: dialogTitle.implicitHeight
        StorybookText {
            id: dialogTitle
            objectName: "dialogTitle"
            width: root.implicitWidth
            text: root.title
            padding: 22
            bottomPadding: 4
            font.pixelSize: StorybookStyle.title3Size
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    contentItem: Item {
        implicitHeight: dialogMessage.implicitHeight
        StorybookText {
            id: dialogMessage
            objectName: "dialogMessage"
            width: root.implicitWidth - root.leftPadding - root.rightPadding
            text: root.message
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: StorybookStyle.bodySize
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 22
        RowLayout {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.top: parent.top
            spacing: 10
        }
    }
}
