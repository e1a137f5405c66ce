import QtQuick
import QtTest
import Kivora.DesignSystem

Item {
    id: root
    width: 200
    height: 200

    TextMetrics {
        id: metrics
        font.family: Symbols.fontFamily
        font.pixelSize: 40
    }

    Component {
        id: iconComponent
        SymbolIcon {}
    }

    TestCase {
        name: "Symbols"
        when: windowShown

        // A ligature the font knows is shaped into one glyph one em wide; an unknown one
        // would be drawn as its letters.
        function test_everySymbolInTheTableDraws() {
            verify(Symbols.names.length >= 7)
            for (const name of Symbols.names) {
                metrics.text = Symbols.ligature(name)
                fuzzyCompare(metrics.advanceWidth, 40, 1, name + " is not one glyph")
                verify(metrics.tightBoundingRect.width > 10, name + " draws nothing")
            }
        }

        function test_symbolsThePagesUseAreListed() {
            for (const name of ["sun.max.fill", "leaf.fill", "moon.stars.fill", "arrow.down.circle.fill",
                                "hand.raised.fill", "stop.circle.fill", "speaker.wave.2.fill"])
                verify(Symbols.ligature(name) !== "", name)
            compare(Symbols.ligature("no.such.symbol"), "")
        }

        function test_iconIsDrawnAtItsSizeInItsColour() {
            const icon = createTemporaryObject(iconComponent, root, { name: "sun.max.fill", size: 40, color: "red" })
            compare(icon.width, 40)
            waitForRendering(icon)
            const image = grabImage(icon)
            let red = 0
            for (let x = 0; x < 40; x += 2) {
                for (let y = 0; y < 40; y += 2) {
                    const pixel = image.pixel(x, y)
                    if (pixel.r > 0.8 && pixel.g < 0.3 && pixel.b < 0.3)
                        ++red
                }
            }
            verify(red > 40, "red pixels: " + red)
        }

        function test_fractionalSizesStayExact() {
            const icon = createTemporaryObject(iconComponent, root, { name: "leaf.fill", size: 13.5 })
            compare(icon.width, 13.5)
            compare(icon.height, 13.5)
        }
    }
}
