import QtQuick
import Kivora.DesignSystem

// A wish-ticket prize line: the ticket symbol with the offer or result text the page
// composed ("首次通关可得 2 张心愿券", "本局获得 2 张心愿券").
Row {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property string text
    property bool settled: false

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: "ticket"
        size: 18
        color: root.kivoraPalette.brandGold
    }
    StorybookText {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, (root.parent ? root.parent.width : implicitWidth) - 24)
        // The amount and " 张心愿券" stay on one line.
        text: root.text.replace(/\d+ 张心愿券/, amount => StorybookStyle.unbroken(amount))
        wrapMode: Text.Wrap
        font.pixelSize: StorybookStyle.calloutSize
        font.bold: root.settled
        color: root.kivoraPalette.inkPrimary
        Accessible.ignored: true
    }
}
