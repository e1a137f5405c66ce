import QtQuick
import Kivora.DesignSystem

// One child's avatar in the program's theme: the portrait over the palette's hero
// gradient, outlined in cardBorder.
ChildAvatarPortrait {
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    gradient: kivoraPalette.heroGradient
    border: kivoraPalette.cardBorder
}
