import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// One figure of the home's practice card: a symbol and title over the figure, on
// brandMint at 0.09 (0.16 on cozyNight).
Rectangle {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string title
    property string icon
    property string figure

    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: StorybookStyle.withOpacity(kivoraPalette.brandMint, StorybookStyle.isCozyNight(kivoraPalette) ? 0.16 : 0.09)
    Accessible.role: Accessible.StaticText
    Accessible.name: title + " " + figure

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: 6

        RowLayout {
            spacing: 4
            SymbolIcon {
                name: root.icon
                size: StorybookStyle.subheadlineSize + 2
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                text: root.title
                color: root.kivoraPalette.inkSecondary
                font.pixelSize: StorybookStyle.subheadlineSize
            }
        }
        StorybookText {
            objectName: "figure"
            text: root.figure
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }
}
