import QtQuick
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

// Draws cards on the real window in every theme and checks their pixels: the card's fill,
// a shadow below it and none far above it. Run with each scene-graph backend (the software
// one draws no shader effects).
Rectangle {
    id: stage
    width: 420
    height: 260

    property var kivoraPalette: EnvironmentValues.paletteFor("warmLight")
    color: kivoraPalette.canvas

    StorybookCard {
        id: card
        x: 40
        y: 40
        width: 200
        height: 100
        kivoraPalette: stage.kivoraPalette
    }

    InteractiveCard {
        id: interactive
        x: 280
        y: 40
        width: 100
        height: 100
        kivoraPalette: stage.kivoraPalette
    }

    StorybookProgressBar {
        id: progress
        x: 40
        y: 200
        width: 200
        height: 8
        value: 1
        total: 2
        kivoraPalette: stage.kivoraPalette
    }

    TestCase {
        name: "CardSurfaceRendering"
        when: windowShown

        function pixelAt(image, item, x, y) {
            const point = item.mapToItem(stage, x, y)
            return image.pixel(Math.round(point.x), Math.round(point.y))
        }

        function darkness(colour) {
            return 3 - colour.r - colour.g - colour.b
        }

        function test_cardsDrawFillAndShadow_data() {
            return [ { tag: "warmLight" }, { tag: "eyeCareGreen" }, { tag: "cozyNight" } ]
        }

        function test_cardsDrawFillAndShadow(data) {
            const p = EnvironmentValues.paletteFor(data.tag)
            stage.kivoraPalette = p
            waitForRendering(stage)
            const image = grabImage(stage)
            image.save(TestSupport.outputPath("cards-" + data.tag + ".png"))

            for (const surface of [card, interactive]) {
                const fill = pixelAt(image, surface, surface.width / 2, surface.height / 2)
                verify(Check.near(fill, p.card, 1), "card fill: " + Check.describe(fill) + " instead of " + Check.describe(p.card))
                const above = pixelAt(image, surface, surface.width / 2, -5)
                verify(Check.near(above, p.canvas, 2), "above the card: " + Check.describe(above))
                const below = pixelAt(image, surface, surface.width / 2, surface.height + 1)
                verify(darkness(below) > darkness(p.canvas) + 0.01,
                       "shadow below the card: " + Check.describe(below) + " on " + Check.describe(p.canvas))
            }

            const filled = pixelAt(image, progress, 50, 4)
            verify(Check.near(filled, p.brandPrimary, 2), "progress fill: " + Check.describe(filled))
            const track = pixelAt(image, progress, 150, 4)
            verify(Check.near(track, p.cardSubtle, 2), "progress track: " + Check.describe(track))
        }
    }
}
