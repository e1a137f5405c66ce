import QtQuick
import Kivora.DesignSystem
import Kivora.Practice
import "KeyboardLayout.js" as Layout
import "PracticeTexts.js" as Texts

// The on-screen keyboard under the typing exercises: the key to press next in brandPrimary,
// two hands resting on the home row with the finger for that key reaching out to it, and a
// caption naming the finger and the key. Every new stroke first shows the finger that typed
// `lastKey` going back to its home key, then the next finger reaching out (reduce-motion
// skips the motion). Keeps the 620 : 288 proportions inside the space it is given, centred.
Item {
    id: root

    property string target: "f"
    // The key typed last; empty before the first one.
    property string lastKey: ""
    property int strokeNumber: 0
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool reduceMotion: EnvironmentValues.reduceMotion

    // The stroke's animated value: -1 to 0 takes the typing finger home, 0 to 1 lets the
    // next finger reach out. It rests at 1: the finger is already on the target.
    property real motion: 1

    readonly property bool returning: motion < 0 && lastKey !== "" && !reduceMotion
    readonly property string shownKey: returning ? lastKey : target
    readonly property real motionFactor: reduceMotion ? 1 : Math.abs(motion)
    // The raw finger value of the shown key; -1 when no finger types it.
    readonly property int activeFinger: TypingFingers.fingerOf(shownKey)
    readonly property string caption: {
        if (activeFinger < 0)
            return ""
        const name = TypingFingers.name(activeFinger)
        if (returning)
            return name + " · 回到 " + Texts.keyLabel(TypingFingers.homeKey(activeFinger))
        return name + " · " + Texts.keyLabel(shownKey)
    }
    readonly property real drawingScale: Math.max(0, Math.min(width / Layout.drawingWidth, height / Layout.drawingHeight))
    // Where the drawing lies inside the item.
    readonly property alias drawing: canvas

    implicitWidth: Layout.drawingWidth
    implicitHeight: Layout.drawingHeight

    Accessible.role: Accessible.Graphic
    Accessible.name: "键盘手势图，" + TypingFingers.name(TypingFingers.fingerOf(target)) + "按" + Texts.keyLabel(target)

    // A point of the drawing space in this item's coordinates.
    function pointInItem(x, y) {
        return Qt.point(canvas.x + x * drawingScale, canvas.y + y * drawingScale)
    }

    // A key's centre in this item's coordinates; null when no cap has that title.
    function keyPoint(key) {
        const centre = Layout.keyCentre(key)
        return centre ? pointInItem(centre.x, centre.y) : null
    }

    // Where the current frame draws the tip of a finger (raw value), in this item's coordinates.
    function fingertip(finger) {
        const right = finger >= 5
        const tip = tipInHand(Layout.handFingers(right).indexOf(finger), right)
        const origin = Layout.handOriginX(right)
        return pointInItem(right ? origin - tip.x : origin + tip.x, tip.y)
    }

    function tipInHand(slot, right) {
        const rest = Layout.restPoint(slot, right, finger => TypingFingers.homeKey(finger))
        const centre = Layout.keyCentre(shownKey)
        if (Layout.handFingers(right)[slot] !== activeFinger || !centre)
            return rest
        const aim = Layout.toHand({ x: centre.x, y: centre.y + Layout.reachDrop }, right)
        return { x: rest.x + (aim.x - rest.x) * motionFactor, y: rest.y + (aim.y - rest.y) * motionFactor }
    }

    onStrokeNumberChanged: {
        if (reduceMotion)
            return
        stroke.restart()
    }
    onShownKeyChanged: canvas.requestPaint()
    onMotionFactorChanged: canvas.requestPaint()
    onKivoraPaletteChanged: canvas.requestPaint()

    SequentialAnimation {
        id: stroke
        PropertyAction { target: root; property: "motion"; value: -1 }
        PauseAnimation { duration: 90 }
        NumberAnimation { target: root; property: "motion"; to: 0; duration: 360; easing.type: Easing.InOutCubic }
        NumberAnimation { target: root; property: "motion"; to: 1; duration: 380; easing.type: Easing.InOutCubic }
    }

    Canvas {
        id: canvas
        objectName: "keyboardCanvas"
        width: Layout.drawingWidth * root.drawingScale
        height: Layout.drawingHeight * root.drawingScale
        anchors.centerIn: parent

        onPaint: root.paintFrame(getContext("2d"))
        onCanvasSizeChanged: requestPaint()
    }

    // MARK: - Drawing

    readonly property color skinOutline: Qt.rgba(0.5, 0.3, 0.25, 1)

    function css(colour, opacity) {
        const alpha = colour.a * (opacity === undefined ? 1 : opacity)
        return "rgba(" + Math.round(colour.r * 255) + "," + Math.round(colour.g * 255) + "," + Math.round(colour.b * 255) + ","
                + alpha + ")"
    }

    function paintFrame(ctx) {
        ctx.reset()
        ctx.scale(drawingScale, drawingScale)
        ctx.textAlign = "center"
        ctx.textBaseline = "middle"
        paintBody(ctx)
        for (const cap of Layout.caps)
            paintCap(ctx, cap)
        paintHand(ctx, false)
        paintHand(ctx, true)
        paintBadge(ctx)
        if (caption !== "") {
            ctx.font = "600 13px sans-serif"
            ctx.fillStyle = css(kivoraPalette.inkPrimary)
            ctx.fillText(caption, 310, 274)
        }
    }

    function paintBody(ctx) {
        ctx.beginPath()
        ctx.roundedRect(2, 1, 616, 186, 14, 14)
        ctx.fillStyle = css(kivoraPalette.cardSubtle)
        ctx.fill()
        ctx.lineWidth = 1
        ctx.strokeStyle = css(kivoraPalette.cardBorder)
        ctx.stroke()
    }

    function paintCap(ctx, cap) {
        const highlighted = cap.title === shownKey
        ctx.beginPath()
        ctx.roundedRect(cap.x, cap.y, cap.width, cap.height, 7, 7)
        ctx.fillStyle = css(highlighted ? kivoraPalette.brandPrimary : kivoraPalette.card)
        ctx.fill()
        ctx.lineWidth = highlighted ? 2 : 1
        ctx.strokeStyle = css(highlighted ? kivoraPalette.brandPrimary : kivoraPalette.cardBorder)
        ctx.stroke()
        const label = Layout.capLabel(cap.title)
        ctx.font = "600 " + (label.length >= 3 ? 9 : 14) + "px sans-serif"
        ctx.fillStyle = highlighted ? "white" : css(kivoraPalette.inkPrimary)
        ctx.fillText(label, cap.x + cap.width / 2, cap.y + cap.height / 2)
        if (cap.title === "f" || cap.title === "j") {
            ctx.beginPath()
            ctx.roundedRect(cap.x + cap.width / 2 - 4, cap.y + cap.height - 5, 8, 2, 1, 1)
            ctx.fillStyle = highlighted ? "white" : css(kivoraPalette.inkSecondary)
            ctx.fill()
        }
    }

    function paintBadge(ctx) {
        const centre = Layout.keyCentre(shownKey)
        if (!centre)
            return
        ctx.beginPath()
        ctx.roundedRect(centre.x - 17, centre.y - 16, 15, 15, 4, 4)
        ctx.fillStyle = css(kivoraPalette.brandPrimary)
        ctx.fill()
        ctx.font = "bold 11px sans-serif"
        ctx.fillStyle = "white"
        ctx.fillText(Texts.chipLabel(shownKey), centre.x - 9.5, centre.y - 8.5)
    }

    // One hand in its own frame: the silhouette with its skin gradient, then the fingers'
    // glow, pads, knuckles and creases clipped to it, then the outline.
    function paintHand(ctx, right) {
        const bases = []
        const tips = []
        for (let slot = 0; slot < 5; ++slot) {
            bases.push({ x: Layout.baseX[slot], y: Layout.baseY[slot] })
            tips.push(tipInHand(slot, right))
        }
        ctx.save()
        ctx.translate(Layout.handOriginX(right), 0)
        if (right)
            ctx.scale(-1, 1)

        traceSilhouette(ctx, bases, tips)
        const skin = ctx.createLinearGradient(-63, 160, 63, 195)
        skin.addColorStop(0, "rgb(201,135,107)")
        skin.addColorStop(1 / 3, "rgb(242,186,150)")
        skin.addColorStop(2 / 3, "rgb(255,219,184)")
        skin.addColorStop(1, "rgb(242,186,150)")
        ctx.fillStyle = skin
        ctx.fill()

        ctx.save()
        traceSilhouette(ctx, bases, tips)
        ctx.clip()
        const fingers = Layout.handFingers(right)
        for (let slot = 0; slot < 5; ++slot) {
            paintFinger(ctx, bases[slot], tips[slot], Layout.fingerWidth[slot], fingers[slot] === activeFinger)
            if (slot < 4)
                paintCrease(ctx, bases[slot])
        }
        ctx.restore()

        traceSilhouette(ctx, bases, tips)
        ctx.lineWidth = 1
        ctx.strokeStyle = css(skinOutline)
        ctx.stroke()
        ctx.restore()
    }

    // Palm and fingers as one closed outline: up the outer side of each finger, round its
    // tip, down into the gap before the next, and from the thumb down to the wrist.
    function traceSilhouette(ctx, bases, tips) {
        const bottom = Layout.drawingHeight
        ctx.beginPath()
        ctx.moveTo(-50, bottom)
        let previous = null
        for (let slot = 0; slot < 5; ++slot) {
            const side = fingerSides(bases[slot], tips[slot], 0.7 * Layout.fingerWidth[slot])
            if (previous === null)
                ctx.quadraticCurveTo(-62, 215, side.baseOuter.x, side.baseOuter.y)
            else
                ctx.quadraticCurveTo((previous.x + side.baseOuter.x) / 2, Math.max(previous.y, side.baseOuter.y) + 6,
                                     side.baseOuter.x, side.baseOuter.y)
            ctx.lineTo(side.tipOuter.x, side.tipOuter.y)
            ctx.arc(tips[slot].x, tips[slot].y, side.half, side.angle, side.angle + Math.PI, false)
            ctx.lineTo(side.baseInner.x, side.baseInner.y)
            previous = side.baseInner
        }
        // The wrist narrows so that the caption between the hands stays clear of them.
        ctx.quadraticCurveTo(38, 255, 14, bottom)
        ctx.closePath()
    }

    // The two sides of a finger `2 * half` wide from `base` to `tip`; `angle` points from
    // the tip to its outer side, where the arc round the tip starts.
    function fingerSides(base, tip, half) {
        const length = Math.max(0.001, Math.hypot(tip.x - base.x, tip.y - base.y))
        const dx = (tip.x - base.x) / length
        const dy = (tip.y - base.y) / length
        const nx = -dy
        const ny = dx
        return {
            half: half,
            angle: Math.atan2(-ny, -nx),
            baseOuter: { x: base.x - nx * half, y: base.y - ny * half },
            tipOuter: { x: tip.x - nx * half, y: tip.y - ny * half },
            baseInner: { x: base.x + nx * half, y: base.y + ny * half }
        }
    }

    // A finger in a frame at its tip whose y axis runs down the finger to its base.
    function paintFinger(ctx, base, tip, width, active) {
        const length = Math.hypot(base.x - tip.x, base.y - tip.y)
        if (length < 1)
            return
        ctx.save()
        ctx.translate(tip.x, tip.y)
        ctx.rotate(Math.atan2(-(base.x - tip.x) / length, (base.y - tip.y) / length))
        if (active) {
            const glow = ctx.createLinearGradient(0, -4, 0, length)
            glow.addColorStop(0, css(kivoraPalette.brandPrimary, 0.38))
            glow.addColorStop(0.5, css(kivoraPalette.brandPrimary, 0.05))
            glow.addColorStop(1, "rgba(0,0,0,0)")
            ctx.fillStyle = glow
            ctx.fillRect(-width, -4, 2 * width, length + 4)
        }
        ctx.beginPath()
        ctx.roundedRect(-0.63 * width, -3, 1.26 * width, 1.34 * width, 0.48 * width, 0.48 * width)
        if (active) {
            ctx.fillStyle = css(kivoraPalette.brandPrimary)
            ctx.fill()
            ctx.lineWidth = 1.6
            ctx.strokeStyle = "white"
        } else {
            ctx.fillStyle = "rgb(255,212,199)"
            ctx.fill()
            ctx.lineWidth = 0.75
            ctx.strokeStyle = css(skinOutline, 0.58)
        }
        ctx.stroke()
        ctx.lineWidth = 0.8
        ctx.strokeStyle = css(skinOutline, 0.48)
        for (const along of [0.41, 0.68]) {
            const y = along * length
            ctx.beginPath()
            ctx.moveTo(-0.5 * width, y)
            ctx.quadraticCurveTo(0, y + 1.6, 0.5 * width, y)
            ctx.stroke()
        }
        ctx.restore()
    }

    function paintCrease(ctx, base) {
        ctx.beginPath()
        ctx.moveTo(base.x, base.y + 6)
        ctx.quadraticCurveTo(base.x * 0.8, base.y + 34, 0.46 * base.x, 233)
        ctx.lineWidth = 1.4
        ctx.strokeStyle = "rgba(255,219,184,0.65)"
        ctx.stroke()
    }
}
