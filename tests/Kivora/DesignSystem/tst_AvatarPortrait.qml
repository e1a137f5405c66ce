import QtQuick
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

Rectangle {
    id: root
    width: 300
    height: 300
    color: "white"

    Component {
        id: portraitComponent
        ChildAvatarPortrait { x: 40; y: 40; width: 100; height: 100 }
    }

    TestCase {
        name: "AvatarPortrait"
        when: windowShown

        function mix(a, b) {
            return Qt.rgba((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 1)
        }

        function test_drawsTheAvatarItIsGiven_data() {
            return [
                { tag: "rabbit", avatar: TestSupport.presetAvatar(0), row: 0 },
                { tag: "bear", avatar: TestSupport.presetAvatar(1), row: 1 },
                { tag: "fox", avatar: TestSupport.presetAvatar(2), row: 2 },
                { tag: "cat", avatar: TestSupport.presetAvatar(3), row: 3 },
                { tag: "damaged photo", avatar: TestSupport.photoAvatar("\u00ff\u00d8 broken"), row: 0 }
            ]
        }

        function test_drawsTheAvatarItIsGiven(data) {
            const p = EnvironmentValues.paletteFor("warmLight")
            const portrait = createTemporaryObject(portraitComponent, root,
                                                   { avatar: data.avatar, gradient: p.heroGradient, border: p.cardBorder })
            const picture = findChild(portrait, "portraitPicture")
            compare(picture.sheetRow, data.row)
            verify(!picture.showsPhoto)
            verify(portrait.Accessible.ignored)
            waitForRendering(portrait)
            grabImage(portrait).save(TestSupport.outputPath("portrait-" + data.tag.replace(" ", "-") + ".png"))
        }

        // The caller's gradient behind the picture, its rim of width 1 inside the circle's
        // edge, nothing outside the circle.
        function test_gradientAndRimAreTheCallers() {
            const p = EnvironmentValues.paletteFor("cozyNight")
            const portrait = createTemporaryObject(portraitComponent, root, {
                avatar: TestSupport.photoAvatar(TestSupport.pngBytes("transparent", 20, 20)),
                gradient: p.heroGradient,
                border: "#ff0000"
            })
            verify(findChild(portrait, "portraitPicture").showsPhoto)
            waitForRendering(portrait)
            const image = grabImage(portrait)
            verify(Check.near(image.pixel(50, 0), "#ff0000", 60), "rim: " + Check.describe(image.pixel(50, 0)))
            verify(Check.near(image.pixel(50, 50), mix(p.heroGradient[0], p.heroGradient[1]), 8),
                   "gradient centre: " + Check.describe(image.pixel(50, 50)))
            verify(Check.near(image.pixel(22, 22), p.heroGradient[0], 24), "gradient start: " + Check.describe(image.pixel(22, 22)))
            verify(Check.near(image.pixel(78, 78), p.heroGradient[1], 24), "gradient end: " + Check.describe(image.pixel(78, 78)))
            verify(Check.near(image.pixel(2, 2), "white", 2), "outside the circle")
            compare(findChild(portrait, "portraitRim").border.width, 1)
            image.save(TestSupport.outputPath("portrait-gradient.png"))
        }

        function test_aPhotoFillsTheCircle() {
            const portrait = createTemporaryObject(portraitComponent, root, {
                avatar: TestSupport.photoAvatar(TestSupport.pngBytes("#00ff00", 40, 90)),
                border: "#0000ff"
            })
            waitForRendering(portrait)
            const image = grabImage(portrait)
            for (const y of [8, 50, 92])
                verify(Check.near(image.pixel(50, y), "#00ff00", 2), "photo at " + y)
            verify(Check.near(image.pixel(2, 97), "white", 2), "outside the circle")
        }
    }
}
