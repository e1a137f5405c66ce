import QtQuick
import QtTest
import Kivora.DesignSystem

// Each theme's palette names its theme, and only the night theme counts as the cosy night
// the views draw their stronger tints on.
TestCase {
    name: "ThemeKinds"

    function test_eachPaletteNamesItsTheme_data() {
        return [
            { tag: "warmLight", rawValue: "warmLight", theme: ThemeKind.WarmLight, cozyNight: false },
            { tag: "eyeCareGreen", rawValue: "eyeCareGreen", theme: ThemeKind.EyeCareGreen, cozyNight: false },
            { tag: "cozyNight", rawValue: "cozyNight", theme: ThemeKind.CozyNight, cozyNight: true }
        ]
    }
    function test_eachPaletteNamesItsTheme(data) {
        const palette = EnvironmentValues.paletteFor(data.rawValue)
        compare(palette.theme, data.theme)
        compare(palette.kind, data.rawValue)
        compare(StorybookStyle.isCozyNight(palette), data.cozyNight)
    }
}
