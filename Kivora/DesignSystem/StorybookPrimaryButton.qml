import QtQuick

// The main action of a page: white text on `color`. Pressed it dims to 0.88 and shrinks
// to 0.98 (ease-out, 0.12 s); with reduce-motion it only dims. Disabled: inkMuted on
// cardSubtle, outlined in cardBorder, at opacity 0.85.
StorybookButtonBase {
    id: control

    property color color: kivoraPalette.brandPrimary

    horizontalPadding: 18
    verticalPadding: 10
    textColor: enabled ? "white" : kivoraPalette.inkMuted
    fillColor: enabled ? color : kivoraPalette.cardSubtle
    outlineColor: enabled ? "transparent" : kivoraPalette.cardBorder
    opacity: !enabled ? 0.85 : (pressed ? 0.88 : 1.0)
    scale: pressed && !reduceMotion ? 0.98 : 1.0

    Behavior on scale {
        enabled: !control.reduceMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }
    Behavior on opacity {
        enabled: !control.reduceMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }
}
