import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The header of a game page: the game's symbol in a mint medallion and its title; callers
// may add items after the title (they follow a flexible space).
RowLayout {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string icon
    property string title
    default property alias trailing: trailingRow.data

    spacing: 10

    StorybookIconMedallion {
        icon: root.icon
        color: root.kivoraPalette.brandMint
        size: 36
    }
    StorybookText {
        objectName: "pageTitle"
        text: root.title
        color: root.kivoraPalette.inkPrimary
        font.pixelSize: StorybookStyle.titleSize
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item { Layout.fillWidth: true }
    RowLayout {
        id: trailingRow
        spacing: 8
    }
}
