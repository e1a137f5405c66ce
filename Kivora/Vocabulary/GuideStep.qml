import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// One step of the home's guide: a medallion, the title and the text, read as one element.
ColumnLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string title
    property string text
    property string icon
    property color color

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: title + "，" + text

    StorybookIconMedallion {
        icon: root.icon
        color: root.color
        size: 32
    }
    StorybookText {
        Layout.fillWidth: true
        text: root.title
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.headlineSize
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
    StorybookText {
        Layout.fillWidth: true
        text: root.text
        color: root.kivoraPalette.inkSecondary
        font.pixelSize: StorybookStyle.calloutSize
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
