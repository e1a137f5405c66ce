import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Kivora.DesignSystem
import "ColorCheck.js" as Check

Item {
    id: root
    width: 640
    height: 480

    readonly property color orange: Qt.rgba(1, 0.58, 0, 1)

    Component {
        id: interactiveCardComponent
        InteractiveCard {
            x: 100
            y: 100
            width: 240
            height: 120
            cornerRadius: 18
        }
    }

    Component {
        id: cardInLayoutComponent
        ColumnLayout {
            width: 400
            property alias card: card
            property alias content: content
            StorybookCard {
                id: card
                padding: 16
                Rectangle {
                    id: content
                    width: 50
                    height: 20
                    color: "red"
                }
            }
        }
    }

    Component {
        id: medallionComponent
        StorybookIconMedallion {
            icon: "leaf.fill"
            color: "#2e7d6b"
        }
    }

    Component {
        id: headerComponent
        StorybookSectionHeader {
            width: 360
            title: "隐私说明"
            icon: "hand.raised.fill"
        }
    }

    Component {
        id: badgeComponent
        LearningBadge {
            text: "已学 12 个字"
        }
    }

    Component {
        id: cardWithSwitchComponent
        StorybookCard {
            width: 300
            property alias toggle: toggle
            Switch {
                id: toggle
            }
        }
    }

    TestCase {
        name: "Cards"
        when: windowShown

        function palette(kind) {
            return EnvironmentValues.paletteFor(kind)
        }

        function hover(card, inside) {
            if (inside)
                mouseMove(card, card.width / 2, card.height / 2)
            else
                mouseMove(root, 5, 5)
            tryCompare(card, "hovered", inside)
        }

        function test_outline_data() {
            const rows = []
            for (const kind of ["warmLight", "eyeCareGreen", "cozyNight"]) {
                const p = palette(kind)
                rows.push({ tag: kind + " plain", kind: kind, accent: "transparent", hovered: false, expected: p.cardBorder })
                rows.push({ tag: kind + " plain hovered", kind: kind, accent: "transparent", hovered: true,
                            expected: Check.withOpacity(p.brandPrimary, 0.55) })
                rows.push({ tag: kind + " orange", kind: kind, accent: root.orange, hovered: false,
                            expected: Check.withOpacity(root.orange, kind === "cozyNight" ? 0.36 : 0.24) })
                rows.push({ tag: kind + " orange hovered", kind: kind, accent: root.orange, hovered: true,
                            expected: Check.withOpacity(root.orange, 0.55) })
            }
            return rows
        }

        function test_outline(data) {
            const card = createTemporaryObject(interactiveCardComponent, root,
                                               { kivoraPalette: palette(data.kind), accent: data.accent, reduceMotion: true })
            hover(card, data.hovered)
            verify(Check.near(card.outlineColor, data.expected, 1),
                   Check.describe(card.outlineColor) + " instead of " + Check.describe(data.expected))
            hover(card, false)
        }

        function test_reduceMotionKeepsTheSizeAndSwitchesAtOnce() {
            const card = createTemporaryObject(interactiveCardComponent, root, { reduceMotion: true })
            const outline = findChild(card, "cardOutline")
            hover(card, true)
            compare(card.scale, 1.0)
            verify(Check.near(outline.border.color, card.outlineColor, 0), "the outline animates")
            wait(250)
            compare(card.scale, 1.0)
            hover(card, false)
        }

        function test_hoverGrowsTheCardWithMotion() {
            const card = createTemporaryObject(interactiveCardComponent, root, { reduceMotion: false })
            const outline = findChild(card, "cardOutline")
            hover(card, true)
            verify(!Check.near(outline.border.color, card.outlineColor, 0), "the outline does not animate")
            tryCompare(card, "scale", 1.008)
            tryVerify(() => Check.near(outline.border.color, card.outlineColor, 0))
            hover(card, false)
            tryCompare(card, "scale", 1.0)
        }

        function test_medallionProportions_data() {
            return [
                { tag: "size 30", size: 30, symbol: 13.5, corner: 9.6 },
                { tag: "size 44", size: 44, symbol: 19.8, corner: 14.08 }
            ]
        }

        function test_medallionProportions(data) {
            const medallion = createTemporaryObject(medallionComponent, root, { size: data.size })
            const symbol = findChild(medallion, "medallionSymbol")
            const background = findChild(medallion, "medallionBackground")
            fuzzyCompare(symbol.width, data.symbol, 0.001)
            fuzzyCompare(background.radius, data.corner, 0.001)
            compare(medallion.width, data.size)
            fuzzyCompare(symbol.x + symbol.width / 2, data.size / 2, 1)
        }

        function test_medallionFillDeepensOnCozyNight() {
            const light = createTemporaryObject(medallionComponent, root, { kivoraPalette: palette("warmLight") })
            const night = createTemporaryObject(medallionComponent, root, { kivoraPalette: palette("cozyNight") })
            fuzzyCompare(findChild(light, "medallionBackground").color.a, 0.12, 0.01)
            fuzzyCompare(findChild(night, "medallionBackground").color.a, 0.22, 0.01)
            fuzzyCompare(findChild(night, "medallionBackground").border.color.a, 0.24, 0.01)
        }

        function test_storybookCardFillsTheWidthWithContentAtTheLeadingEdge() {
            const layout = createTemporaryObject(cardInLayoutComponent, root)
            waitForRendering(layout)
            compare(layout.card.width, 400)
            const origin = layout.content.mapToItem(layout.card, 0, 0)
            compare(origin.x, 16)
            compare(origin.y, 16)
            compare(layout.content.width, 50)
            compare(layout.card.height, 52)
        }

        function test_headerWithoutSubtitleCentresTheTitle() {
            const header = createTemporaryObject(headerComponent, root)
            waitForRendering(header)
            verify(!findChild(header, "sectionSubtitle").visible)
            const title = findChild(header, "sectionTitle")
            const centre = title.mapToItem(header, 0, title.height / 2).y
            fuzzyCompare(centre, header.height / 2, 1)
            compare(header.height, 44)
        }

        function test_badgeFillFollowsTheTheme() {
            const light = createTemporaryObject(badgeComponent, root, { kivoraPalette: palette("eyeCareGreen"), color: root.orange })
            const night = createTemporaryObject(badgeComponent, root, { kivoraPalette: palette("cozyNight"), color: root.orange })
            verify(Check.near(light.fillColor, Check.withOpacity(root.orange, 0.13), 1))
            verify(Check.near(night.fillColor, Check.withOpacity(root.orange, 0.24), 1))
        }

        function test_controlsInsideTakeTheThemesScheme_data() {
            return [
                { tag: "warmLight", kind: "warmLight", dark: false },
                { tag: "eyeCareGreen", kind: "eyeCareGreen", dark: false },
                { tag: "cozyNight", kind: "cozyNight", dark: true }
            ]
        }

        function test_controlsInsideTakeTheThemesScheme(data) {
            const card = createTemporaryObject(cardWithSwitchComponent, root, { kivoraPalette: palette(data.kind) })
            const window = card.toggle.palette.window
            const text = card.toggle.palette.windowText
            compare(window.hslLightness < 0.5, data.dark)
            compare(text.hslLightness > 0.5, data.dark)
            verify(Check.near(card.toggle.palette.base, palette(data.kind).card, 0))
        }
    }
}
