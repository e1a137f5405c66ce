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
//
// The keyboard is made of items, kept as one texture that is drawn again only when the shown
// cap, the palette or the size changes; each frame of a stroke's motion repaints only the
// hand whose finger moves (each hand is a small canvas of its own, without text).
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
    readonly property alias drawing: drawing

    implicitWidth: Layout.drawingWidth
    implicitHeight: Layout.drawingHeight

    Accessible.role: Accessible.Graphic
    Accessible.name: "键盘手势图，" + TypingFingers.name(TypingFingers.fingerOf(target)) + "按" + Texts.keyLabel(target)

    // A point of the drawing space in this item's coordinates.
    function pointInItem(x, y) {
        return Qt.point(drawing.x + x * drawingScale, drawing.y + y * drawingScale)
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

    // A hidden guide plays no stroke: it rests on the target until it shows again.
    onStrokeNumberChanged: {
        if (reduceMotion || !visible)
            return
        stroke.restart()
    }
    onVisibleChanged: {
        if (!visible)
            stroke.complete()
    }
    // Only the hand holding the active finger moves with the motion; a new shown key or
    // palette can change both.
    onMotionFactorChanged: {
        if (activeFinger >= 0)
            (activeFinger >= 5 ? rightHand : leftHand).requestPaint()
    }
    onShownKeyChanged: repaintHands()
    onKivoraPaletteChanged: repaintHands()

    function repaintHands() {
        leftHand.requestPaint()
        rightHand.requestPaint()
    }

    SequentialAnimation {
        id: stroke
        PropertyAction { target: root; property: "motion"; value: -1 }
        PauseAnimation { duration: 90 }
        NumberAnimation { target: root; property: "motion"; to: 0; duration: 360; easing.type: Easing.InOutCubic }
        NumberAnimation { target: root; property: "motion"; to: 1; duration: 380; easing.type: Easing.InOutCubic }
    }

    // A rounded rectangle of the drawing space outlined by a line centred on its edge.
    component OutlinedShape: Rectangle {
        required property rect shape
        property real cornerRadius: 0
        property real lineWidth: 1

        x: shape.x - lineWidth / 2
        y: shape.y - lineWidth / 2
        width: shape.width + lineWidth
        height: shape.height + lineWidth
        radius: cornerRadius + lineWidth / 2
        border.width: lineWidth
    }

    // One hand of `guide`, drawn over the part of the drawing space it can ever cover.
    component HandCanvas: Canvas {
        required property Item guide
        required property bool isRightHand
        readonly property var reach: Layout.handBounds(isRightHand, key => TypingFingers.fingerOf(key),
                                                        finger => TypingFingers.homeKey(finger))

        x: reach.x * guide.drawingScale
        y: reach.y * guide.drawingScale
        width: reach.width * guide.drawingScale
        height: reach.height * guide.drawingScale

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.scale(guide.drawingScale, guide.drawingScale)
            ctx.translate(-reach.x, -reach.y)
            guide.paintHand(ctx, isRightHand)
        }
        onCanvasSizeChanged: requestPaint()
    }

    component Label: Text {
        Accessible.ignored: true
        font.family: "sans-serif"
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Item {
        id: drawing
        width: Layout.drawingWidth * root.drawingScale
        height: Layout.drawingHeight * root.drawingScale
        anchors.centerIn: parent

        // The keyboard, kept as one texture of its size on screen: drawn again only when a
        // cap's highlight, the palette or the size changes, not on every frame of a motion.
        Item {
            objectName: "keyboard"
            anchors.fill: parent
            layer.enabled: true

            // The drawing space scaled to fit.
            Item {
                width: Layout.drawingWidth
                height: Layout.drawingHeight
                scale: root.drawingScale
                transformOrigin: Item.TopLeft

                OutlinedShape {
                    shape: Qt.rect(2, 1, 616, 186)
                    cornerRadius: 14
                    color: root.kivoraPalette.cardSubtle
                    border.color: root.kivoraPalette.cardBorder
                }

                Repeater {
                    objectName: "caps"
                    model: Layout.caps

                    OutlinedShape {
                        id: cap
                        required property var modelData
                        readonly property string title: modelData.title
                        readonly property bool highlighted: title === root.shownKey

                        shape: Qt.rect(modelData.x, modelData.y, modelData.width, modelData.height)
                        cornerRadius: 7
                        lineWidth: highlighted ? 2 : 1
                        color: highlighted ? root.kivoraPalette.brandPrimary : root.kivoraPalette.card
                        border.color: highlighted ? root.kivoraPalette.brandPrimary : root.kivoraPalette.cardBorder

                        Label {
                            objectName: "capLabel"
                            anchors.centerIn: parent
                            text: Texts.keyLabel(cap.title)
                            font.pixelSize: text.length >= 3 ? 9 : 14
                            color: cap.highlighted ? "white" : root.kivoraPalette.inkPrimary
                        }

                        // The bump of the home keys.
                        Rectangle {
                            objectName: "homeBump"
                            visible: cap.title === "f" || cap.title === "j"
                            x: cap.lineWidth / 2 + cap.shape.width / 2 - 4
                            y: cap.lineWidth / 2 + cap.shape.height - 5
                            width: 8
                            height: 2
                            radius: 1
                            color: cap.highlighted ? "white" : root.kivoraPalette.inkSecondary
                        }
                    }
                }
            }
        }

        HandCanvas {
            id: leftHand
            objectName: "leftHand"
            guide: root
            isRightHand: false
        }

        HandCanvas {
            id: rightHand
            objectName: "rightHand"
            guide: root
            isRightHand: true
        }

        // The badge and the caption, above the hands.
        Item {
            width: Layout.drawingWidth
            height: Layout.drawingHeight
            scale: root.drawingScale
            transformOrigin: Item.TopLeft

            Rectangle {
                readonly property var centre: Layout.keyCentre(root.shownKey)

                objectName: "keyBadge"
                visible: centre !== null
                x: centre ? centre.x - 17 : 0
                y: centre ? centre.y - 16 : 0
                width: 15
                height: 15
                radius: 4
                color: root.kivoraPalette.brandPrimary

                Label {
                    objectName: "badgeLabel"
                    anchors.centerIn: parent
                    text: Texts.chipLabel(root.shownKey)
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: "white"
                }
            }

            Label {
                objectName: "caption"
                x: 310 - width / 2
                y: 274 - height / 2
                text: root.caption
                font.pixelSize: 13
                color: root.kivoraPalette.inkPrimary
            }
        }
    }

    // MARK: - Drawing the hands

    readonly property color skinOutline: Qt.rgba(0.5, 0.3, 0.25, 1)

    function css(colour, opacity) {
        const alpha = colour.a * (opacity === undefined ? 1 : opacity)
        return "rgba(" + Math.round(colour.r * 255) + "," + Math.round(colour.g * 255) + "," + Math.round(colour.b * 255) + ","
                + alpha + ")"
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
        ctx.moveTo(Layout.wristOuterX, bottom)
        let previous = null
        for (let slot = 0; slot < 5; ++slot) {
            const side = fingerSides(bases[slot], tips[slot], Layout.fingerHalfWidth * Layout.fingerWidth[slot])
            if (previous === null)
                ctx.quadraticCurveTo(Layout.palmOuterControl.x, Layout.palmOuterControl.y, side.baseOuter.x, side.baseOuter.y)
            else
                ctx.quadraticCurveTo((previous.x + side.baseOuter.x) / 2, Math.max(previous.y, side.baseOuter.y) + Layout.fingerGapDrop,
                                     side.baseOuter.x, side.baseOuter.y)
            ctx.lineTo(side.tipOuter.x, side.tipOuter.y)
            ctx.arc(tips[slot].x, tips[slot].y, side.half, side.angle, side.angle + Math.PI, false)
            ctx.lineTo(side.baseInner.x, side.baseInner.y)
            previous = side.baseInner
        }
        ctx.quadraticCurveTo(Layout.wristInnerControl.x, Layout.wristInnerControl.y, Layout.wristInnerX, bottom)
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
