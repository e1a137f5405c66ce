import QtQuick
import QtTest
import Kivora.DesignSystem
import "ColorCheck.js" as Check

Item {
    id: root
    width: 480
    height: 320

    readonly property color orange: Qt.rgba(1, 0.58, 0, 1)

    Component {
        id: primaryComponent
        StorybookPrimaryButton { x: 40; y: 40; text: "开始练习" }
    }
    Component {
        id: secondaryComponent
        StorybookSecondaryButton { x: 40; y: 40; text: "稍后" }
    }
    Component {
        id: compactComponent
        StorybookCompactButton { x: 40; y: 40; text: "换一个" }
    }
    Component {
        id: progressComponent
        StorybookProgressBar { x: 20; y: 20; width: 200; height: 10 }
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function palette(kind) {
            return EnvironmentValues.paletteFor(kind)
        }

        function background(button) {
            return findChild(button, "buttonBackground")
        }

        function test_disabledPrimaryIsMutedAndDoesNotShrink() {
            const p = palette("warmLight")
            const button = createTemporaryObject(primaryComponent, root, { kivoraPalette: p, enabled: false, reduceMotion: false })
            verify(Check.near(background(button).color, p.cardSubtle, 0))
            verify(Check.near(background(button).border.color, p.cardBorder, 0))
            verify(Check.near(button.contentItem.color, p.inkMuted, 0))
            compare(button.opacity, 0.85)
            mousePress(button)
            wait(200)
            compare(button.scale, 1.0)
            mouseRelease(button)
        }

        function test_pressedPrimaryShrinksWithMotion() {
            const p = palette("eyeCareGreen")
            const button = createTemporaryObject(primaryComponent, root, { kivoraPalette: p, reduceMotion: false })
            verify(Check.near(background(button).color, p.brandPrimary, 0))
            verify(Check.near(button.contentItem.color, "white", 0))
            mousePress(button)
            tryCompare(button, "scale", 0.98)
            tryCompare(button, "opacity", 0.88)
            mouseRelease(button)
            tryCompare(button, "scale", 1.0)
            tryCompare(button, "opacity", 1.0)
        }

        function test_pressedPrimaryOnlyDimsWithReduceMotion() {
            const button = createTemporaryObject(primaryComponent, root, { reduceMotion: true, color: root.orange })
            mousePress(button)
            compare(button.opacity, 0.88)
            compare(button.scale, 1.0)
            mouseRelease(button)
            compare(button.opacity, 1.0)
        }

        function test_secondaryButton() {
            const p = palette("cozyNight")
            const button = createTemporaryObject(secondaryComponent, root, { kivoraPalette: p })
            verify(Check.near(background(button).color, p.cardSubtle, 0))
            verify(Check.near(button.contentItem.color, p.inkPrimary, 0))
            mousePress(button)
            verify(Check.near(background(button).color, p.cardBorder, 0))
            compare(button.scale, 1.0)
            mouseRelease(button)
            button.enabled = false
            compare(button.opacity, 0.5)
        }

        function test_compactButtonWithoutAccent() {
            const p = palette("warmLight")
            const button = createTemporaryObject(compactComponent, root, { kivoraPalette: p })
            verify(Check.near(background(button).color, p.cardSubtle, 0))
            verify(Check.near(button.contentItem.color, p.inkPrimary, 0))
            mousePress(button)
            verify(Check.near(background(button).color, p.cardBorder, 0))
            mouseRelease(button)
            button.enabled = false
            compare(button.opacity, 0.72)
            verify(Check.near(button.contentItem.color, p.inkMuted, 0))
        }

        function test_compactButtonWithAccent_data() {
            return [
                { tag: "warmLight", kind: "warmLight", rest: 0.12 },
                { tag: "cozyNight", kind: "cozyNight", rest: 0.20 }
            ]
        }

        function test_compactButtonWithAccent(data) {
            const button = createTemporaryObject(compactComponent, root, { kivoraPalette: palette(data.kind), accent: root.orange })
            verify(Check.near(button.contentItem.color, root.orange, 0))
            verify(Check.near(background(button).color, Check.withOpacity(root.orange, data.rest), 1))
            verify(Check.near(background(button).border.color, Check.withOpacity(root.orange, 0.32), 1))
            mousePress(button)
            verify(Check.near(background(button).color, Check.withOpacity(root.orange, 0.22), 1))
            mouseRelease(button)
        }

        function test_progressFraction_data() {
            return [
                { tag: "total 0", value: 3, total: 0, fraction: 0 },
                { tag: "negative total", value: 3, total: -5, fraction: 0 },
                { tag: "infinite total", value: 3, total: Infinity, fraction: 0 },
                { tag: "NaN total", value: 3, total: NaN, fraction: 0 },
                { tag: "NaN value", value: NaN, total: 5, fraction: 0 },
                { tag: "over the total", value: 7, total: 5, fraction: 1 },
                { tag: "below zero", value: -2, total: 5, fraction: 0 },
                { tag: "part way", value: 2, total: 5, fraction: 0.4 }
            ]
        }

        function test_progressFraction(data) {
            const bar = createTemporaryObject(progressComponent, root, { value: data.value, total: data.total })
            fuzzyCompare(bar.fraction, data.fraction, 1e-9)
            const fill = findChild(bar, "progressFill")
            fuzzyCompare(fill.width, 200 * data.fraction, 1e-6)
            compare(fill.visible, data.fraction > 0)
        }

        function test_progressTint() {
            const p = palette("warmLight")
            const plain = createTemporaryObject(progressComponent, root, { kivoraPalette: p, value: 1 })
            const tinted = createTemporaryObject(progressComponent, root, { kivoraPalette: p, value: 1, tint: root.orange })
            verify(Check.near(findChild(plain, "progressFill").color, p.brandPrimary, 0))
            verify(Check.near(findChild(tinted, "progressFill").color, root.orange, 0))
            verify(Check.near(findChild(plain, "progressTrack").color, p.cardSubtle, 0))
        }
    }
}
