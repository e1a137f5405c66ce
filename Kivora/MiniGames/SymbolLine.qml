import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// A headline beside its symbol, green by default: the win line of a game page.
RowLayout {
    id: root

    property string text
    property string symbol: "checkmark.seal.fill"
    property color color: "green"

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    SymbolIcon {
        name: root.symbol
        size: StorybookStyle.headlineSize + 4
        color: root.color
    }
    StorybookText {
        Layout.fillWidth: true
        text: root.text
        color: root.color
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
