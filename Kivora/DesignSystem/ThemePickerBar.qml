import QtQuick
import Kivora.DesignSystem

// The capsule theme picker: one button per theme (symbol in the theme's own colour and
// the short title); clicking one makes it the store's theme. It draws itself with the
// palette of the chosen theme, not with the surrounding one.
CapsuleBar {
    id: root

    property var store: KivoraThemeStore

    kivoraPalette: store.palette
    Accessible.role: Accessible.Grouping
    Accessible.name: "外观主题"

    Repeater {
        model: root.store.allKinds

        CapsuleChoice {
            required property var modelData

            selected: modelData.rawValue === root.store.kind
            symbol: modelData.symbol
            symbolColor: modelData.symbolColor
            text: modelData.shortTitle
            textColor: selected ? root.kivoraPalette.inkPrimary : root.kivoraPalette.inkSecondary
            fillColor: selected ? root.kivoraPalette.card : "transparent"
            outlineColor: selected ? root.kivoraPalette.cardBorder : "transparent"
            Accessible.name: modelData.fullTitle
            onClicked: root.store.kind = modelData.rawValue
        }
    }

    ColorScheme {
        target: root
        kivoraPalette: root.kivoraPalette
    }
}
