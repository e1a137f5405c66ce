import QtQuick
import QtQuick.Layouts

// What a capsule shows: an optional symbol, then the text, in the font and colours of
// `capsule` (a `CapsuleButton` or `CapsuleChoice`).
RowLayout {
    id: root

    required property var capsule

    spacing: 5

    SymbolIcon {
        visible: root.capsule.symbol !== ""
        name: root.capsule.symbol
        size: Math.round(root.capsule.font.pixelSize * 1.3)
        color: root.capsule.symbolColor
    }
    StorybookText {
        text: root.capsule.text
        font: root.capsule.font
        color: root.capsule.textColor
    }
}
