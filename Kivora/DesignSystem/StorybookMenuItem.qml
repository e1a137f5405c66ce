import QtQuick
import QtQuick.Templates as T
import Kivora.DesignSystem

// One row of a `StorybookMenu`: its text in primary ink (muted while disabled) on a rounded
// band tinted with the brand colour while the pointer or the keyboard is on it. A screen
// reader hears it as a menu item named by its text; the text may come from outside (a
// conversation's title) and is shown as plain text.
T.MenuItem {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    horizontalPadding: 12
    verticalPadding: 7
    Accessible.name: text

    contentItem: Text {
        objectName: "menuItemText"
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? control.kivoraPalette.inkPrimary : control.kivoraPalette.inkMuted
        Accessible.ignored: true
    }

    background: Rectangle {
        objectName: "menuItemBackground"
        implicitWidth: 168
        implicitHeight: 32
        radius: 8
        readonly property color tint: control.kivoraPalette.brandPrimary
        color: control.highlighted || control.down ? Qt.rgba(tint.r, tint.g, tint.b, control.down ? 0.24 : 0.14)
                                                   : "transparent"
    }
}
