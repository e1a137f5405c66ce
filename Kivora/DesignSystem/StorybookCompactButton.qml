import QtQuick

// A small button. With an `accent` (and enabled) it shows the accent text on the accent
// at 0.12 (0.20 on cozyNight, 0.22 while pressed), outlined at 0.32; without one it is
// inkPrimary on cardSubtle (cardBorder while pressed). Disabled: inkMuted at opacity 0.72.
// A transparent `accent` means no accent.
StorybookButtonBase {
    id: control

    property color accent: "transparent"

    readonly property bool accented: enabled && StorybookStyle.hasAccent(accent)
    readonly property bool cozy: StorybookStyle.isCozyNight(kivoraPalette)

    horizontalPadding: 11
    verticalPadding: 6
    cornerRadius: 10
    font.pixelSize: StorybookStyle.subheadlineSize
    textColor: !enabled ? kivoraPalette.inkMuted : (StorybookStyle.hasAccent(accent) ? accent : kivoraPalette.inkPrimary)
    fillColor: {
        if (accented)
            return StorybookStyle.withOpacity(accent, pressed ? 0.22 : (cozy ? 0.20 : 0.12))
        return enabled && pressed ? kivoraPalette.cardBorder : kivoraPalette.cardSubtle
    }
    outlineColor: accented ? StorybookStyle.withOpacity(accent, 0.32) : kivoraPalette.cardBorder
    opacity: enabled ? 1.0 : 0.72
}
