.pragma library

// Colour helpers of the design-system tests; channels are compared in 0...255.

function channels(colour) {
    return [Math.round(colour.r * 255), Math.round(colour.g * 255), Math.round(colour.b * 255), Math.round(colour.a * 255)]
}

function describe(colour) {
    return "rgba(" + channels(colour).join(", ") + ")"
}

function near(actual, expected, tolerance) {
    const a = channels(actual)
    const b = channels(expected)
    for (let i = 0; i < 4; ++i) {
        if (Math.abs(a[i] - b[i]) > tolerance)
            return false
    }
    return true
}

function withOpacity(colour, opacity) {
    return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
}

// `top` (with its opacity) painted over the opaque `bottom`.
function over(top, bottom) {
    const a = top.a
    return Qt.rgba(top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a), 1)
}
