import QtQuick
import Kivora.DesignSystem
import Kivora.Reading

// The English window being typed: letters to come in ink (the highlighted word underlined in
// the brand colour), typed letters muted, the current letter white on the brand colour. Each
// look is a copy of the window's text laid out once per window; a key only moves the clips
// over the copies and the current letter's box, so nothing is laid out again.
Item {
    id: root

    required property ReadingPageModel page
    /// The window's plain text, as the typing counts its letters.
    required property string windowText
    required property int windowStart
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property int letter: page.position - windowStart

    implicitWidth: ink.implicitWidth
    implicitHeight: ink.implicitHeight
    height: ink.height
    Accessible.role: Accessible.StaticText
    Accessible.name: windowText

    component Layer: Text {
        required property color markInk
        width: root.width
        // Rich text of the page's own markup; the passage itself is escaped.
        textFormat: Text.RichText
        text: {
            root.windowText
            return root.page.englishPassageText(markInk)
        }
        font.pixelSize: 25
        font.family: "monospace"
        lineHeight: 1.2
        color: markInk
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }

    // A copy of the text in `markInk`, shown only inside `area`, where it lies over the
    // ink copy letter for letter.
    component ClippedLayer: Item {
        id: clipped
        required property rect area
        required property color markInk
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        clip: true
        Layer {
            x: -clipped.x
            y: -clipped.y
            markInk: clipped.markInk
        }
    }

    Layer {
        id: ink
        objectName: "englishPassageInk"
        markInk: root.kivoraPalette.brandPrimary
        color: root.kivoraPalette.inkPrimary
    }

    PassageLetterBox {
        id: box
        text: ink
        letters: root.windowText
        letter: root.letter
    }

    // Typed: the lines above the current one, then its letters before the current one.
    ClippedLayer {
        area: Qt.rect(0, 0, root.width, box.linesAbove)
        markInk: root.kivoraPalette.inkMuted
    }
    ClippedLayer {
        area: box.lineBefore
        markInk: root.kivoraPalette.inkMuted
    }

    Rectangle {
        objectName: "englishPassageCurrent"
        x: box.letterBox.x
        y: box.letterBox.y
        width: box.letterBox.width
        height: box.letterBox.height
        color: root.kivoraPalette.brandPrimary
    }
    ClippedLayer {
        area: box.letterBox
        markInk: "#ffffff"
    }
}
