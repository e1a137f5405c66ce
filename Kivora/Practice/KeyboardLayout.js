.pragma library

// The keyboard the guide draws and the geometry of its two hands, in the guide's drawing
// space of 620 × 288 points. Built once and shared by every guide.

var drawingWidth = 620
var drawingHeight = 288

var keyUnit = 40
var capHeight = 32
var rowPitch = 35

// A PC keyboard: five rows of [title, width in key units]; each row is 15 units wide. A
// title is the character the lessons type (lower case, " " for the space bar) or the word
// printed on a special key.
var rows = [
    [["`", 1], ["1", 1], ["2", 1], ["3", 1], ["4", 1], ["5", 1], ["6", 1], ["7", 1], ["8", 1], ["9", 1], ["0", 1],
     ["-", 1], ["=", 1], ["Backspace", 2]],
    [["Tab", 1.5], ["q", 1], ["w", 1], ["e", 1], ["r", 1], ["t", 1], ["y", 1], ["u", 1], ["i", 1], ["o", 1],
     ["p", 1], ["[", 1], ["]", 1], ["＼", 1.5]],
    [["Caps Lock", 1.75], ["a", 1], ["s", 1], ["d", 1], ["f", 1], ["g", 1], ["h", 1], ["j", 1], ["k", 1], ["l", 1],
     [";", 1], ["'", 1], ["Enter", 2.25]],
    [["Shift", 2.25], ["z", 1], ["x", 1], ["c", 1], ["v", 1], ["b", 1], ["n", 1], ["m", 1], [",", 1], [".", 1],
     ["/", 1], ["Shift", 2.75]],
    [["Ctrl", 1.5], ["Super", 1.25], ["Alt", 1.5], [" ", 5.5], ["Alt", 1.25], ["Ctrl", 1], ["◀", 1], ["▲", 1], ["▶", 1]]
]

function buildCaps() {
    var caps = []
    for (var r = 0; r < rows.length; ++r) {
        var x = 10
        for (var k = 0; k < rows[r].length; ++k) {
            var units = rows[r][k][1]
            caps.push({ title: rows[r][k][0], x: x, y: r * rowPitch + 8, width: units * keyUnit - 3, height: capHeight })
            x += units * keyUnit
        }
    }
    return caps
}

var caps = buildCaps()

// The centre of the first cap titled `key`; null when no cap has that title.
function keyCentre(key) {
    for (var i = 0; i < caps.length; ++i) {
        var cap = caps[i]
        if (cap.title === key)
            return { x: cap.x + cap.width / 2, y: cap.y + cap.height / 2 }
    }
    return null
}

// Hands. Each hand has its own frame: x from an origin 53 points beside its anchor key
// ("f" or "j"), mirrored for the right hand; y is the drawing space's y.
var anchorOffset = 53
// Finger order inside a hand: little, ring, middle, index, thumb.
var baseX = [-45, -19, 8, 37, 53]
var baseY = [177, 166, 161, 165, 209]
var fingerWidth = [8, 10, 11, 10.5, 11.5]
// The silhouette's fingers are this share of their width to either side of their axis, and
// the curve between two fingers dips this far below the lower of their bases.
var fingerHalfWidth = 0.7
var fingerGapDrop = 6
// The palm in the hand frame: from the wrist's outer corner it curves (through
// `palmOuterControl`) up to the little finger; after the thumb it curves (through
// `wristInnerControl`) down to the wrist's inner corner, narrow enough that the caption
// between the hands stays clear of them.
var wristOuterX = -50
var palmOuterControl = { x: -62, y: 215 }
var wristInnerControl = { x: 38, y: 255 }
var wristInnerX = 14
// How far below its home key's centre each finger (little ... index) rests.
var restDrop = [7, 1, -3, 3]
var thumbRestX = 76
var thumbRestDrop = 7
// The active fingertip aims this far below the key's centre.
var reachDrop = 4

// The fingers of a hand as raw finger values, little to thumb.
function handFingers(right) {
    return right ? [9, 8, 7, 6, 5] : [0, 1, 2, 3, 4]
}

function handOriginX(right) {
    var anchor = keyCentre(right ? "j" : "f")
    return right ? anchor.x + anchorOffset : anchor.x - anchorOffset
}

// A point of the drawing space in the hand's frame.
function toHand(point, right) {
    var origin = handOriginX(right)
    return { x: right ? origin - point.x : point.x - origin, y: point.y }
}

// The resting fingertip of the hand's finger at `slot` (0 little ... 4 thumb), in the
// hand's frame; `homeKeyOf` gives a raw finger's home key.
function restPoint(slot, right, homeKeyOf) {
    if (slot === 4)
        return { x: thumbRestX, y: keyCentre(" ").y + thumbRestDrop }
    var home = toHand(keyCentre(homeKeyOf(handFingers(right)[slot])), right)
    return { x: home.x, y: home.y + restDrop[slot] }
}

// The rectangle of the drawing space that a hand can ever cover: its palm, and its fingers
// at rest or reaching any cap that `fingerOfKey` (a title to a raw finger value) gives to
// one of them; `homeKeyOf` gives a raw finger's home key.
function handBounds(right, fingerOfKey, homeKeyOf) {
    var fingers = handFingers(right)
    var points = [palmOuterControl, wristInnerControl, { x: wristOuterX, y: drawingHeight }, { x: wristInnerX, y: drawingHeight }]
    for (var slot = 0; slot < 5; ++slot) {
        points.push({ x: baseX[slot], y: baseY[slot] + fingerGapDrop })
        points.push(restPoint(slot, right, homeKeyOf))
    }
    for (var i = 0; i < caps.length; ++i) {
        if (fingers.indexOf(fingerOfKey(caps[i].title)) >= 0) {
            var centre = keyCentre(caps[i].title)
            points.push(toHand({ x: centre.x, y: centre.y + reachDrop }, right))
        }
    }
    // Fingers and their outline reach beyond their axes.
    var margin = fingerHalfWidth * Math.max.apply(null, fingerWidth) + 1
    var origin = handOriginX(right)
    var xs = points.map(function (p) { return right ? origin - p.x : origin + p.x })
    var ys = points.map(function (p) { return p.y })
    var left = Math.max(0, Math.floor(Math.min.apply(null, xs) - margin))
    var top = Math.max(0, Math.floor(Math.min.apply(null, ys) - margin))
    var rightEdge = Math.min(drawingWidth, Math.ceil(Math.max.apply(null, xs) + margin))
    var bottom = Math.min(drawingHeight, Math.ceil(Math.max.apply(null, ys) + margin))
    return { x: left, y: top, width: rightEdge - left, height: bottom - top }
}
