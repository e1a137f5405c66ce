import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The hint after a wrong key, a held key or a paste, on a soft brandCoral background.
Rectangle {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string text

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: StorybookStyle.withOpacity(kivoraPalette.brandCoral, 0.13)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RowLayout {
        id: row
        x: 10
        y: 10
        width: root.width - 20
        spacing: 6

        SymbolIcon {
            name: "arrow.counterclockwise"
            size: StorybookStyle.calloutSize + 3
            color: root.kivoraPalette.brandCoral
        }
        Text {
            objectName: "feedbackText"
            Layout.fillWidth: true
            text: root.text
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.calloutSize
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
    }
}
