import QtQuick
import QtTest
import Kivora.DesignSystem
import "ColorCheck.js" as Check

Item {
    id: root
    width: 480
    height: 240

    Component {
        id: pickerComponent
        StorybookSegmentedPicker {
            x: 20
            y: 20
            options: ["pinyin", "hanzi", "ciyu"]
            title: function (option) { return { pinyin: "拼音", hanzi: "汉字", ciyu: "词语" }[option] }
        }
    }

    Component {
        id: themePickerComponent
        ThemePickerBar { x: 20; y: 80 }
    }

    SignalSpy {
        id: activations
        signalName: "activated"
    }

    TestCase {
        name: "Pickers"
        when: windowShown

        function segments(bar) {
            const found = []
            const visit = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.selected !== undefined && child.fillColor !== undefined)
                        found.push(child)
                    else
                        visit(child)
                }
            }
            visit(bar)
            return found.sort((a, b) => a.x - b.x)
        }

        function test_aSelectionOutsideTheOptionsSelectsNothing() {
            const picker = createTemporaryObject(pickerComponent, root, { selection: "pinyin-tone" })
            const all = segments(picker)
            compare(all.length, 3)
            for (const segment of all) {
                verify(!segment.selected)
                verify(Check.near(segment.fillColor, "transparent", 0))
            }
        }

        function test_clickingASegmentSelectsIt() {
            const p = EnvironmentValues.paletteFor("eyeCareGreen")
            const picker = createTemporaryObject(pickerComponent, root, { selection: "pinyin", kivoraPalette: p })
            activations.target = picker
            activations.clear()
            const all = segments(picker)
            compare(all.map(s => s.text), ["拼音", "汉字", "词语"])
            verify(all[0].selected)

            mouseClick(all[2])
            compare(picker.selection, "ciyu")
            compare(activations.count, 1)
            compare(activations.signalArguments[0][0], "ciyu")
            verify(!all[0].selected)
            verify(all[2].selected)
            verify(Check.near(all[2].fillColor, p.brandPrimary, 0))
            verify(Check.near(all[2].textColor, "white", 0))
            verify(Check.near(all[0].textColor, p.inkSecondary, 0))
        }

        function test_accentFillsTheSelectedSegment() {
            const picker = createTemporaryObject(pickerComponent, root, { selection: "hanzi", accent: "#de6b53" })
            verify(Check.near(segments(picker)[1].fillColor, "#de6b53", 0))
        }

        function test_themePickerSetsTheStoresTheme() {
            KivoraThemeStore.kind = "warmLight"
            const picker = createTemporaryObject(themePickerComponent, root)
            const buttons = segments(picker)
            compare(buttons.map(b => b.text), ["暖阳", "护眼", "夜读"])
            compare(buttons.map(b => b.Accessible.name)[0], "暖阳绘本")
            verify(buttons[0].selected)

            mouseClick(buttons[2])
            compare(KivoraThemeStore.kind, "cozyNight")
            verify(buttons[2].selected)
            const night = EnvironmentValues.paletteFor("cozyNight")
            verify(Check.near(buttons[2].fillColor, night.card, 0))
            verify(Check.near(buttons[2].textColor, night.inkPrimary, 0))
            verify(Check.near(buttons[0].textColor, night.inkSecondary, 0))
            verify(Check.near(buttons[0].symbolColor, "#e88b2b", 0))
            verify(picker.palette.window.hslLightness < 0.5)

            // Clicking the chosen theme again changes nothing.
            mouseClick(buttons[2])
            compare(KivoraThemeStore.kind, "cozyNight")
            KivoraThemeStore.kind = "warmLight"
            verify(buttons[0].selected)
            verify(picker.palette.window.hslLightness > 0.5)
        }
    }
}
