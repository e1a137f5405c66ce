import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kivora.DesignSystem

// A menu picker in the storybook style: the value chosen now in primary ink on `cardSubtle`
// in a rounded box outlined in `cardBorder` (`brandPrimary` while it has the keyboard), with
// a chevron; its menu in the theme's colours. A screen reader hears it by what it chooses
// (the page sets `Accessible.name`: "日志分类", "孩子"), then the value chosen now; the text
// that shows the value stays out of the accessibility tree, where it would be a second
// control without a name.
ComboBox {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette

    leftPadding: 10
    rightPadding: 10 + indicator.width + spacing
    topPadding: 7
    bottomPadding: 7
    spacing: 6
    opacity: enabled ? 1.0 : 0.5
    Accessible.description: displayText

    // A text field, as the styles have it, so that `implicitContentWidthPolicy` can measure.
    contentItem: T.TextField {
        text: control.displayText
        font: control.font
        color: control.kivoraPalette.inkPrimary
        verticalAlignment: Text.AlignVCenter
        readOnly: true
        enabled: false
        autoScroll: false
        background: null
        Accessible.ignored: true
    }

    indicator: SymbolIcon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        name: "chevron.down"
        size: 12
        color: control.kivoraPalette.inkSecondary
    }

    background: Rectangle {
        objectName: "pickerBackground"
        implicitWidth: 120
        implicitHeight: 34
        radius: 10
        color: control.pressed ? control.kivoraPalette.cardBorder : control.kivoraPalette.cardSubtle
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? control.kivoraPalette.brandPrimary : control.kivoraPalette.cardBorder
    }
}
