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
// The keyboard is one painted picture, painted again only round the caps whose highlight
// changes (whole for a new palette or size); during a stroke the finger that
// moves is a few pictures the scene graph moves frame by frame, and its hand's picture is
// painted again only when the stroke starts, turns to the next finger and ends (each hand
// is a small painted item of its own, without text).
Item {
    id: root

    property string target: "f"
    // The key typed last; empty before the first one.
    property string lastKey: ""
    property int strokeNumber: 0
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property bool reduceMotion: EnvironmentValues.reduceMotion
    // The colour the guide lies on, when it is one plain colour: the keyboard is painted on
    // it, so a motion over the keyboard draws nothing of what lies under the guide.
    property color backdrop: "transparent"

    // The stroke's animated value: -1 to 0 takes the typing finger home, 0 to 1 lets the
    // next finger reach out. It rests at 1: the finger is already on the target.
    property real motion: 1
    // While a stroke plays, the moving finger is drawn apart from its hand's picture.
    readonly property bool moving: stroke.running
    // The stroke's course in milliseconds: a pause on the typed key, the way home, the reach.
    readonly property int strokePause: 90
    readonly property int strokeReturn: 360
    readonly property int strokeReach: 380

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
    // Where each finger rests in its hand's frame, little to thumb: [left hand, right hand].
    // Worked out once; a motion's frames only mix them with the aim below.
    readonly property var restTips: [false, true].map(right => [0, 1, 2, 3, 4].map(
        slot => Layout.restPoint(slot, right, finger => TypingFingers.homeKey(finger))))
    // Where the active fingertip aims, in each hand's frame ([left, right]); null when no
    // cap has the shown key's title.
    readonly property var shownAims: {
        const centre = Layout.keyCentre(shownKey)
        if (!centre)
            return null
        const aim = { x: centre.x, y: centre.y + Layout.reachDrop }
        return [Layout.toHand(aim, false), Layout.toHand(aim, true)]
    }
    // The keyboard's caps with the labels printed on them; words in a smaller size.
    readonly property var capPictures: Layout.caps.map(cap => {
        const label = Texts.keyLabel(cap.title)
        return { title: cap.title, label: label, labelSize: label.length >= 3 ? 9 : 14,
                 x: cap.x, y: cap.y, width: cap.width, height: cap.height }
    })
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

    // Where a finger (slot 0 little ... 4 thumb) rests, in its hand's frame.
    function restTip(slot, right) {
        return restTips[right ? 1 : 0][slot]
    }

    // Where the current frame draws the tip of a finger (slot), in its hand's frame.
    function tipInHand(slot, right) {
        const rest = restTip(slot, right)
        if (Layout.handFingers(right)[slot] !== activeFinger || !shownAims)
            return rest
        const aim = shownAims[right ? 1 : 0]
        return { x: rest.x + (aim.x - rest.x) * motionFactor, y: rest.y + (aim.y - rest.y) * motionFactor }
    }

    // The stroke's value `elapsed` milliseconds after it started; 1 once it has ended.
    function strokeMotionAt(elapsed) {
        const inOutCubic = t => t < 0.5 ? 4 * t * t * t : 1 - Math.pow(2 - 2 * t, 3) / 2
        if (elapsed < strokePause)
            return -1
        if (elapsed < strokePause + strokeReturn)
            return -1 + inOutCubic((elapsed - strokePause) / strokeReturn)
        if (elapsed < strokePause + strokeReturn + strokeReach)
            return inOutCubic((elapsed - strokePause - strokeReturn) / strokeReach)
        return 1
    }

    // A hidden guide plays no stroke: it rests on the target until it shows again.
    onStrokeNumberChanged: {
        if (reduceMotion || !visible)
            return
        stroke.startedAt = Date.now()
        motion = -1
        stroke.restart()
    }
    onVisibleChanged: {
        if (!visible) {
            stroke.stop()
            motion = 1
        }
    }
    // The stroke is drawn 30 times a second rather than on every frame the display could
    // show: each of its frames repaints the moving finger over the keyboard, and without a
    // running animation the window draws nothing between two of its steps.
    Timer {
        id: stroke

        property double startedAt: 0

        interval: 33
        repeat: true
        onTriggered: {
            root.motion = root.strokeMotionAt(Date.now() - startedAt)
            if (root.motion === 1)
                stop()
        }
    }

    // One hand of `guide`, drawn over the part of the drawing space it can ever cover. Only
    // the hand holding the active finger follows the motion; its fingertips are the only
    // thing that changes from one frame to the next.
    component HandPicture: TypingHandDrawing {
        required property Item guide
        readonly property var fingers: Layout.handFingers(rightHand)
        readonly property var bounds: Layout.handBounds(rightHand, key => TypingFingers.fingerOf(key),
                                                         finger => TypingFingers.homeKey(finger))

        reach: Qt.rect(bounds.x, bounds.y, bounds.width, bounds.height)
        x: reach.x * guide.drawingScale
        y: reach.y * guide.drawingScale
        width: reach.width * guide.drawingScale
        height: reach.height * guide.drawingScale
        drawingScale: guide.drawingScale
        handOrigin: Layout.handOriginX(rightHand)
        shape: ({
            baseX: Layout.baseX, baseY: Layout.baseY, fingerWidth: Layout.fingerWidth,
            fingerHalfWidth: Layout.fingerHalfWidth, fingerGapDrop: Layout.fingerGapDrop,
            wristOuterX: Layout.wristOuterX, wristInnerX: Layout.wristInnerX, bottom: Layout.drawingHeight,
            palmOuterControl: Layout.palmOuterControl, wristInnerControl: Layout.wristInnerControl
        })
        activeSlot: fingers.indexOf(guide.activeFinger)
        accent: guide.kivoraPalette.brandPrimary
        // Only the active finger's tip moves from frame to frame: during a stroke from its
        // place in the tips towards the aim, by the stroke's factor; at rest in its place
        // among the tips.
        moving: guide.moving
        aim: {
            const aims = guide.shownAims
            if (!aims)
                return null
            const aim = aims[rightHand ? 1 : 0]
            return Qt.point(aim.x, aim.y)
        }
        reachFactor: guide.motionFactor
        tips: {
            const rest = guide.restTips[rightHand ? 1 : 0]
            if (activeSlot < 0 || moving)
                return rest
            const points = rest.slice()
            points[activeSlot] = guide.tipInHand(activeSlot, rightHand)
            return points
        }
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

        // The keyboard, one picture painted again only where a cap's highlight changes,
        // or whole for a new palette or size: not on the frames of a motion.
        KeyboardPicture {
            objectName: "keyboard"
            anchors.fill: parent
            drawingScale: root.drawingScale
            caps: root.capPictures
            shownKey: root.shownKey
            body: Qt.rect(2, 1, 616, 186)
            bodyColour: root.kivoraPalette.cardSubtle
            capColour: root.kivoraPalette.card
            lineColour: root.kivoraPalette.cardBorder
            labelColour: root.kivoraPalette.inkPrimary
            bumpColour: root.kivoraPalette.inkSecondary
            accent: root.kivoraPalette.brandPrimary
            backdrop: root.backdrop
        }

        HandPicture {
            objectName: "leftHand"
            guide: root
            rightHand: false
        }

        HandPicture {
            objectName: "rightHand"
            guide: root
            rightHand: true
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
}
