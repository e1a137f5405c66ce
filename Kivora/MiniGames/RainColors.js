.pragma library

// The four colours of letter rain (mint, apricot, lavender, sky blue), the same in every
// theme: a falling letter and its burst take the colour at (id mod 4).
var colors = [Qt.rgba(0.47, 0.93, 0.82, 1), Qt.rgba(1.0, 0.78, 0.5, 1),
              Qt.rgba(0.78, 0.71, 1.0, 1), Qt.rgba(0.53, 0.83, 1.0, 1)]

function at(index) {
    return colors[((index % 4) + 4) % 4]
}
