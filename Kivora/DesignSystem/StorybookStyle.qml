pragma Singleton
import QtQuick
import Kivora.DesignSystem

// Text sizes (in points) and colour helpers shared by the storybook components.
QtObject {
    readonly property int bodySize: 13
    readonly property int calloutSize: 12
    readonly property int subheadlineSize: 11
    readonly property int headlineSize: 13
    readonly property int largeTitleSize: 26
    readonly property int titleSize: 22
    readonly property int title3Size: 15
    // What lies under a sheet or dialog: dimmed, so the page behind reads as out of reach.
    readonly property color sheetDimming: Qt.rgba(0, 0, 0, 0.38)

    // `text` kept on one line when a wrapped text breaks: blanks become no-break spaces and
    // word joiners sit between the characters (Chinese text may otherwise break anywhere).
    function unbroken(text) {
        return Array.from(text.replace(/ /g, "\u00a0")).join("\u2060")
    }

    // `colour` with its opacity multiplied by `opacity`.
    function withOpacity(colour, opacity) {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
    }

    // A fully transparent accent stands for "no accent".
    function hasAccent(colour) {
        return colour.a > 0
    }

    // The desktop's standard accents, a shade lighter on dark themes.
    function standardBlue(palette) {
        return palette.dark ? "#0a84ff" : "#007aff"
    }
    function standardTeal(palette) {
        return palette.dark ? "#40c8e0" : "#30b0c7"
    }
    function standardRed(palette) {
        return palette.dark ? "#ff453a" : "#ff3b30"
    }

    function isCozyNight(palette) {
        return palette.theme === ThemeKind.CozyNight
    }
}
