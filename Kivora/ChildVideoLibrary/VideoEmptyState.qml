import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// In place of an empty list: a symbol, a title and, when given, a description, centred.
ColumnLayout {
    id: root

    property string symbol
    property string title
    property string description
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 8

    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        name: root.symbol
        size: 34
        color: root.kivoraPalette.inkSecondary
    }
    StorybookText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.title
        font.pixelSize: StorybookStyle.titleSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        Accessible.role: Accessible.Heading
    }
    StorybookText {
        visible: root.description !== ""
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.description
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
    }
}
