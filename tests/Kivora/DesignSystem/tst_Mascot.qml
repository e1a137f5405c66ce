import QtQuick
import QtTest
import Kivora.DesignSystem
import KivoraTest
import "ColorCheck.js" as Check

Rectangle {
    id: root
    width: 400
    height: 300
    color: "white"

    Component {
        id: mascotComponent
        ChildCompanionMascot { x: 40; y: 40; size: 100 }
    }

    TestCase {
        name: "Mascot"
        when: windowShown

        function sheetOffset(mascot) {
            const sheet = findChild(mascot, "mascotSheet")
            return { x: sheet.x, y: sheet.y, width: sheet.width, height: sheet.height }
        }

        function test_cellOfThePresetAndPose_data() {
            return [
                { tag: "rabbit standing", preset: 0, pose: CompanionPose.standing, column: 0, row: 0 },
                { tag: "bear hiking", preset: 1, pose: CompanionPose.hiking, column: 1, row: 1 },
                { tag: "fox cheering", preset: 2, pose: CompanionPose.cheering, column: 2, row: 2 },
                { tag: "cat standing", preset: 3, pose: CompanionPose.standing, column: 0, row: 3 }
            ]
        }

        function test_cellOfThePresetAndPose(data) {
            const mascot = createTemporaryObject(mascotComponent, root,
                                                 { avatar: TestSupport.presetAvatar(data.preset), pose: data.pose })
            const s = 100 / Math.SQRT2
            const cell = findChild(mascot, "mascotCell")
            fuzzyCompare(cell.width, 70.71, 0.01)
            fuzzyCompare(cell.x, (100 - s) / 2, 1e-9)
            verify(cell.clip)
            const sheet = sheetOffset(mascot)
            fuzzyCompare(sheet.x, -data.column * s, 1e-9)
            fuzzyCompare(sheet.y, -data.row * s, 1e-9)
            fuzzyCompare(sheet.width, 3 * s, 1e-9)
            fuzzyCompare(sheet.height, 4 * s, 1e-9)
            tryCompare(findChild(mascot, "mascotSheet"), "status", Image.Ready)
        }

        function test_anUnreadablePhotoShowsTheRabbitInItsPose() {
            const mascot = createTemporaryObject(mascotComponent, root,
                                                 { avatar: TestSupport.photoAvatar("not an image"), pose: CompanionPose.hiking })
            verify(!mascot.showsPhoto)
            compare(mascot.row, 0)
            compare(mascot.column, 1)
        }

        function test_aPhotoIsRoundWithAGoldRing() {
            const p = EnvironmentValues.paletteFor("warmLight")
            const mascot = createTemporaryObject(mascotComponent, root,
                                                 { kivoraPalette: p, avatar: TestSupport.photoAvatar(TestSupport.pngBytes("#ff0000", 40, 60)) })
            verify(mascot.showsPhoto)
            waitForRendering(mascot)
            const image = grabImage(mascot)
            verify(Check.near(image.pixel(50, 50), "#ff0000", 2), Check.describe(image.pixel(50, 50)))
            verify(Check.near(image.pixel(50, 0), p.brandGold, 40), Check.describe(image.pixel(50, 0)))
            verify(Check.near(image.pixel(2, 2), "white", 2), "the corner is not cut off")
        }

        function test_theDrawnMascotShowsTheSheetInsideTheCircle() {
            const mascot = createTemporaryObject(mascotComponent, root, { avatar: TestSupport.presetAvatar(2), pose: CompanionPose.cheering })
            tryCompare(findChild(mascot, "mascotSheet"), "status", Image.Ready)
            waitForRendering(mascot)
            const image = grabImage(mascot)
            verify(Check.near(image.pixel(1, 1), "white", 2), "the corner is not cut off")
            // The fox's orange fur is drawn in the middle of the cell.
            let orange = 0
            for (let x = 20; x < 80; x += 2) {
                for (let y = 20; y < 80; y += 2) {
                    const pixel = image.pixel(x, y)
                    if (pixel.r > 0.8 && pixel.g > 0.4 && pixel.g < 0.65 && pixel.b < 0.35)
                        ++orange
                }
            }
            verify(orange > 60, "orange pixels: " + orange)
        }
    }
}
