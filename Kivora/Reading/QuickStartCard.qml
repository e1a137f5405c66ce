import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// A quick-start card: a medallion, the card's caption above the work's title, a chevron.
ReadingCardButton {
    id: root

    property string caption
    property string workTitle
    property string symbol
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    name: caption + " " + workTitle
    minimumHeight: 78

    RowLayout {
        width: parent.width
        spacing: 12
        StorybookIconMedallion {
            size: 44
            icon: root.symbol
            color: root.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            StorybookText {
                text: root.caption
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                Layout.fillWidth: true
                text: root.workTitle
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                StorybookToolTip {
                    visible: hover.hovered
                    text: root.workTitle
                }
                HoverHandler { id: hover }
            }
        }
        SymbolIcon {
            name: "chevron.right"
            size: 12
            color: root.kivoraPalette.inkSecondary
        }
    }
}
