import QtQuick

// A quieter action: inkPrimary text on cardSubtle (cardBorder while pressed), outlined in
// cardBorder; half transparent when disabled. No scaling, no animation.
StorybookButtonBase {
    horizontalPadding: 16
    verticalPadding: 9
    textColor: kivoraPalette.inkPrimary
    fillColor: pressed ? kivoraPalette.cardBorder : kivoraPalette.cardSubtle
    outlineColor: kivoraPalette.cardBorder
    opacity: enabled ? 1.0 : 0.5
}
