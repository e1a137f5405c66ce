import QtQuick
import Kivora.DesignSystem

// The header of one section of the catalogue sheet.
StorybookText {
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    topPadding: 10
    font.bold: true
    color: kivoraPalette.inkSecondary
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
