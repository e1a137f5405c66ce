import QtQuick

// Gives the system controls inside `target` the colour scheme of the theme: the dark
// scheme on cozyNight, the light one otherwise, coloured from the palette. Texts of
// controls without their own colour take `foreground`.
QtObject {
    required property Item target
    property var kivoraPalette
    property color foreground: kivoraPalette ? kivoraPalette.inkPrimary : "black"
    // Set once the first bindings hold: the colours are written once as it is made, not
    // again for each of its properties' first values (each write passes through the
    // target's items).
    property bool completed: false

    function apply() {
        if (!completed || !target || !kivoraPalette)
            return
        const system = target.palette
        const theme = kivoraPalette
        system.window = theme.canvas
        system.windowText = foreground
        system.base = theme.card
        system.alternateBase = theme.cardSubtle
        system.text = foreground
        system.button = theme.cardSubtle
        system.buttonText = theme.inkPrimary
        system.brightText = theme.card
        system.highlight = theme.brandPrimary
        system.highlightedText = "white"
        system.light = theme.card
        system.midlight = theme.cardSubtle
        system.mid = theme.cardBorder
        system.dark = theme.sidebarDivider
        system.shadow = theme.cardShadow
        system.placeholderText = theme.inkMuted
        system.toolTipBase = theme.card
        system.toolTipText = theme.inkPrimary
        system.link = theme.brandPrimary
        system.linkVisited = theme.brandPrimary
    }

    onTargetChanged: apply()
    onKivoraPaletteChanged: apply()
    onForegroundChanged: apply()
    Component.onCompleted: {
        completed = true
        apply()
    }
}
