import QtQuick
import QtTest
import Kivora.DesignSystem
import Kivora.Practice
import KivoraTest
import "../DesignSystem/ColorCheck.js" as Check

Item {
    id: root
    width: 700
    height: 400

    Component {
        id: guideComponent
        KeyboardGuide {
            width: 620
            height: 288
            kivoraPalette: EnvironmentValues.paletteFor("warmLight")
            reduceMotion: false
        }
    }

    SignalSpy {
        id: leftSpy
        signalName: "painted"
    }

    SignalSpy {
        id: rightSpy
        signalName: "painted"
    }

    TestCase {
        name: "KeyboardGuide"
        when: windowShown

        function makeGuide(properties) {
            const guide = createTemporaryObject(guideComponent, root, properties)
            verify(guide)
            waitForRendering(guide)
            return guide
        }

        // The colour drawn at a point of the drawing space (grabbing renders the window).
        function pixelAt(guide, x, y) {
            const image = grabImage(guide)
            const point = guide.pointInItem(x, y)
            return image.pixel(Math.round(point.x), Math.round(point.y))
        }

        function expectColour(guide, x, y, expected, what) {
            const actual = pixelAt(guide, x, y)
            verify(Check.near(actual, expected, 3), what + ": " + Check.describe(actual) + " instead of " + Check.describe(expected))
        }

        function fuzzyPoint(actual, expected, what) {
            fuzzyCompare(actual.x, expected.x, 0.01, what + " x")
            fuzzyCompare(actual.y, expected.y, 0.01, what + " y")
        }

        function test_targetKeyAndItsFinger_data() {
            return [
                { tag: "f", target: "f", finger: 3, caption: "左手食指 · F", label: "键盘手势图，左手食指按F", corner: [231, 84] },
                { tag: "space", target: " ", finger: 5, caption: "右手拇指 · 空格", label: "键盘手势图，右手拇指按空格", corner: [190, 152] },
                { tag: "reach", target: "r", finger: 3, caption: "左手食指 · R", label: "键盘手势图，左手食指按R", corner: [221, 47] },
                { tag: "right little", target: ";", finger: 9, caption: "右手小指 · ;", label: "键盘手势图，右手小指按;", corner: [471, 84] },
                { tag: "no finger", target: ",", finger: -1, caption: "", label: "键盘手势图，按,", corner: [403, 116] }
            ]
        }

        function test_targetKeyAndItsFinger(data) {
            const guide = makeGuide({ target: data.target })
            const p = guide.kivoraPalette
            compare(guide.shownKey, data.target)
            compare(guide.activeFinger, data.finger)
            compare(guide.caption, data.caption)
            compare(guide.Accessible.name, data.label)
            expectColour(guide, data.corner[0], data.corner[1], p.brandPrimary, "target cap")
            expectColour(guide, 101, 47, p.card, "the Q cap")
            expectColour(guide, 5, 100, p.cardSubtle, "keyboard body")
            if (data.finger >= 0) {
                // The finger rests on its target, 4 points below the key's centre.
                const centre = guide.keyPoint(data.target)
                fuzzyPoint(guide.fingertip(data.finger), Qt.point(centre.x, centre.y + 4), "fingertip")
            }
        }

        function test_badgeMarksTheShownKey() {
            const guide = makeGuide({ target: "," })
            // The badge's top-left corner lies 17 points left of and 16 above the key's centre.
            expectColour(guide, 392, 117, guide.kivoraPalette.brandPrimary, "badge")
            const idle = makeGuide({ target: "q" })
            expectColour(idle, 392, 117, idle.kivoraPalette.card, "no badge on a plain cap")
        }

        function test_strokeReturnsTheTypingFingerThenReachesOut() {
            const guide = makeGuide({ target: "u" })
            guide.lastKey = "u"
            guide.target = "f"
            guide.strokeNumber = 1
            compare(guide.returning, true)
            compare(guide.shownKey, "u")
            compare(guide.caption, "右手食指 · 回到 J")
            // Still on the key it typed: the return starts from there.
            const u = guide.keyPoint("u")
            fuzzyPoint(guide.fingertip(6), Qt.point(u.x, u.y + 4), "index on U")
            expectColour(guide, 341, 47, guide.kivoraPalette.brandPrimary, "U highlighted")

            tryCompare(guide, "shownKey", "f", 1000)
            compare(guide.caption, "左手食指 · F")
            tryCompare(guide, "motion", 1, 1500)
            const j = guide.keyPoint("j")
            fuzzyPoint(guide.fingertip(6), Qt.point(j.x, j.y + 3), "right index home on J")
            const f = guide.keyPoint("f")
            fuzzyPoint(guide.fingertip(3), Qt.point(f.x, f.y + 4), "left index on F")
            expectColour(guide, 341, 47, guide.kivoraPalette.card, "U no longer highlighted")
        }

        function test_strokeWithoutLastKeyOnlyReaches() {
            const guide = makeGuide({ target: "r" })
            guide.strokeNumber = 1
            compare(guide.returning, false)
            compare(guide.shownKey, "r")
            // The reach starts at the finger's home key.
            tryVerify(() => guide.motion >= 0 && guide.motion < 0.2, 1000)
            const f = guide.keyPoint("f")
            const tip = guide.fingertip(3)
            verify(Math.abs(tip.x - f.x) < 6 && Math.abs(tip.y - (f.y + 3)) < 10, "near F: " + tip)
            tryCompare(guide, "motion", 1, 1500)
            const r = guide.keyPoint("r")
            fuzzyPoint(guide.fingertip(3), Qt.point(r.x, r.y + 4), "index on R")
        }

        function test_reduceMotionNeverShowsTheLastKey() {
            const guide = makeGuide({ target: "u", reduceMotion: true })
            guide.lastKey = "u"
            guide.target = "f"
            guide.strokeNumber = 1
            compare(guide.shownKey, "f")
            compare(guide.caption, "左手食指 · F")
            wait(200)
            compare(guide.shownKey, "f")
            const f = guide.keyPoint("f")
            fuzzyPoint(guide.fingertip(3), Qt.point(f.x, f.y + 4), "index on F")
        }

        function test_hiddenGuidePlaysNoStroke() {
            const guide = makeGuide({ target: "u" })
            guide.lastKey = "u"
            guide.target = "f"
            guide.strokeNumber = 1
            tryVerify(() => guide.motion > -1 && guide.motion < 0, 1000)
            // Hiding it ends the stroke on the target.
            guide.visible = false
            compare(guide.motion, 1)
            compare(guide.shownKey, "f")
            // New strokes while hidden start nothing.
            guide.lastKey = "f"
            guide.target = "j"
            guide.strokeNumber = 2
            compare(guide.motion, 1)
            compare(guide.shownKey, "j")
            guide.visible = true
            const j = guide.keyPoint("j")
            fuzzyPoint(guide.fingertip(6), Qt.point(j.x, j.y + 4), "right index on J")
        }

        function test_keepsItsProportionsCentred() {
            const guide = makeGuide({ width: 620, height: 144 })
            compare(guide.drawingScale, 0.5)
            compare(guide.drawing.width, 310)
            compare(guide.drawing.height, 144)
            compare(guide.drawing.x, 155)
            const tall = makeGuide({ width: 310, height: 400 })
            compare(tall.drawingScale, 0.5)
            compare(tall.drawing.y, (400 - 144) / 2)
        }

        function capTitled(guide, title) {
            return guide.capPictures.find(cap => cap.title === title) ?? null
        }

        // Whether some pixel inside a cap (its shape inset by two points, clear of the
        // outline) is within `tolerance` of `colour`.
        function capShows(guide, cap, colour, tolerance) {
            const image = grabImage(guide)
            const from = guide.pointInItem(cap.x + 2, cap.y + 2)
            const to = guide.pointInItem(cap.x + cap.width - 2, cap.y + cap.height - 2)
            for (let y = Math.ceil(from.y); y < to.y; ++y) {
                for (let x = Math.ceil(from.x); x < to.x; ++x) {
                    if (Check.near(image.pixel(x, y), colour, tolerance))
                        return true
                }
            }
            return false
        }

        function test_capLabels_data() {
            return [
                { tag: "letter", title: "q", label: "Q", size: 14 },
                { tag: "symbol", title: ";", label: ";", size: 14 },
                { tag: "full-width reverse solidus", title: "＼", label: "＼", size: 14 },
                { tag: "space bar", title: " ", label: "空格", size: 14 },
                { tag: "word", title: "Backspace", label: "Backspace", size: 9 },
                { tag: "two words", title: "Caps Lock", label: "Caps Lock", size: 9 },
                { tag: "enter", title: "Enter", label: "Enter", size: 9 },
                { tag: "control", title: "Ctrl", label: "Ctrl", size: 9 },
                { tag: "super", title: "Super", label: "Super", size: 9 },
                { tag: "alt", title: "Alt", label: "Alt", size: 9 }
            ]
        }

        // The guide draws the keyboard of this computer: no key of another platform's.
        function test_drawsAPCKeyboard() {
            const guide = makeGuide({ target: "f" })
            for (const title of ["fn", "⌃", "⌥", "⌘", "delete", "return"])
                compare(capTitled(guide, title), null, title)
        }

        function test_capLabels(data) {
            const guide = makeGuide({ target: "f" })
            const p = guide.kivoraPalette
            const cap = capTitled(guide, data.title)
            compare(cap.label, data.label)
            compare(cap.labelSize, data.size)
            // The label's ink: the text colour on a plain cap, white on the shown one.
            verify(capShows(guide, cap, p.inkPrimary, 80), "no label ink on the plain cap")
            guide.target = data.title
            waitForRendering(guide)
            verify(capShows(guide, cap, Qt.color("white"), 80), "no white label on the shown cap")
        }

        // Where a bump would lie on a cap: centred, 4.5 points above the cap's bottom.
        function bumpPoint(cap) {
            return [cap.x + cap.width / 2, cap.y + cap.height - 4.5]
        }

        function test_homeKeyBumps() {
            // Each bump is 8 × 2 points, centred on its cap, its top 5 points above the cap's
            // bottom; the index finger rests on it, so it shows while the finger reaches away.
            const guide = makeGuide({ target: "r" })
            const p = guide.kivoraPalette
            expectColour(guide, 218.5, 105.5, p.inkSecondary, "bump on F")
            // The others lie under the hands, which are left out to see them.
            findChild(guide, "leftHand").visible = false
            findChild(guide, "rightHand").visible = false
            const j = bumpPoint(capTitled(guide, "j"))
            const g = bumpPoint(capTitled(guide, "g"))
            expectColour(guide, j[0], j[1], p.inkSecondary, "bump on J")
            expectColour(guide, g[0], g[1], p.card, "no bump on G")
            // On the shown cap the bump is white.
            guide.target = "j"
            waitForRendering(guide)
            expectColour(guide, j[0], j[1], Qt.color("white"), "bump on the shown J")
        }

        function test_eachMotionFrameRepaintsOnlyTheMovingHand() {
            const guide = makeGuide({ target: "r" })
            const left = findChild(guide, "leftHand")
            const right = findChild(guide, "rightHand")
            leftSpy.target = left
            rightSpy.target = right
            // Both hands finish their first paint.
            wait(50)
            waitForRendering(guide)
            leftSpy.clear()
            rightSpy.clear()
            guide.strokeNumber = 1
            tryCompare(guide, "motion", 1, 1500)
            waitForRendering(guide)
            verify(leftSpy.count > 5, "the reaching hand was painted " + leftSpy.count + " times")
            compare(rightSpy.count, 0)
        }

        function test_everyReachStaysInsideItsHand() {
            const guide = makeGuide({ target: "f" })
            const margin = 8.1 * guide.drawingScale
            for (const cap of guide.capPictures) {
                const title = cap.title
                const finger = TypingFingers.fingerOf(title)
                if (finger < 0)
                    continue
                guide.target = title
                const hand = findChild(guide, finger >= 5 ? "rightHand" : "leftHand")
                const corner = hand.mapToItem(guide, 0, 0)
                const tip = guide.fingertip(finger)
                verify(tip.x - margin >= corner.x && tip.x + margin <= corner.x + hand.width
                       && tip.y - margin >= corner.y && tip.y + margin <= corner.y + hand.height,
                       "the finger on " + title + " leaves its hand's canvas")
            }
        }

        // After a stroke has repainted parts of the hands frame by frame, the screen shows
        // what a guide drawn afresh in the final pose shows.
        function test_aFinishedStrokeLooksLikeAGuideDrawnAfresh() {
            const stroked = makeGuide({ target: "u" })
            stroked.lastKey = "u"
            stroked.target = "f"
            stroked.strokeNumber = 1
            tryCompare(stroked, "motion", 1, 1500)
            // The stroke ends once its animation stops, which can be a frame after its last value.
            tryCompare(stroked, "moving", false, 500)
            waitForRendering(stroked)
            const afterStroke = grabImage(stroked)
            stroked.visible = false
            const fresh = makeGuide({ target: "f", lastKey: "u" })
            const drawnAfresh = grabImage(fresh)
            let differing = 0
            for (let y = 0; y < fresh.height; y += 2) {
                for (let x = 0; x < fresh.width; x += 2) {
                    if (!Check.near(afterStroke.pixel(x, y), drawnAfresh.pixel(x, y), 2))
                        ++differing
                }
            }
            compare(differing, 0, "pixels that differ from a guide drawn afresh")
        }

        // Half way through a reach, in every theme: the moving finger's pad lies under its
        // tip, and nothing of the finger stays on its home key. Saved as
        // keyboard-guide-stroke-<theme>.png for a person to look at.
        function test_aReachingFingerIsDrawnWhereItsTipIs_data() {
            return [{ tag: "warmLight" }, { tag: "cozyNight" }, { tag: "eyeCareGreen" }]
        }

        function test_aReachingFingerIsDrawnWhereItsTipIs(data) {
            const palette = EnvironmentValues.paletteFor(data.tag)
            const guide = makeGuide({ target: "f", kivoraPalette: palette })
            const home = guide.fingertip(3)
            guide.target = "b"
            guide.strokeNumber = 1
            tryVerify(() => guide.motion > 0, 1500)
            // Held half way for the grab, which renders at once.
            guide.motion = 0.6
            const tip = guide.fingertip(3)
            const image = grabImage(guide)
            image.save(TestSupport.outputPath("keyboard-guide-stroke-" + data.tag + ".png"))
            verify(guide.moving)
            // Measured in the finger's frame at the grab; the pad starts 3 points past the tip.
            const pad = image.pixel(Math.round(tip.x), Math.round(tip.y + 3 * guide.drawingScale))
            verify(Check.near(pad, palette.brandPrimary, 3), "fingertip pad: " + Check.describe(pad))
            const left = image.pixel(Math.round(home.x), Math.round(home.y + 3 * guide.drawingScale))
            verify(!Check.near(left, palette.brandPrimary, 40), "the home key still shows a pad: " + Check.describe(left))
        }

        function test_anotherPaletteRecoloursKeysAndHands() {
            const guide = makeGuide({ target: "f" })
            const night = EnvironmentValues.paletteFor("cozyNight")
            guide.kivoraPalette = night
            waitForRendering(guide)
            expectColour(guide, 231, 84, night.brandPrimary, "target cap")
            expectColour(guide, 101, 47, night.card, "the Q cap")
            expectColour(guide, 5, 100, night.cardSubtle, "keyboard body")
            // The active finger's pad lies under its tip.
            const tip = guide.fingertip(3)
            const image = grabImage(guide)
            const pad = image.pixel(Math.round(tip.x), Math.round(tip.y))
            verify(Check.near(pad, night.brandPrimary, 3), "fingertip pad: " + Check.describe(pad))
        }
    }
}
