import QtQuick
import QtQuick.Controls
import Kivora.Typing
import "qrc:/qt/qml/Kivora/DesignSystem/FieldKeys.js" as FieldKeys

// The multi-line box of typing exercises that need real text input, above all Chinese
// typed through an input method. `text` is read once when the box is made (give the box a
// new identity to reset it) and afterwards receives only committed text, cut to `limit`
// characters; `composing` is true while uncommitted input-method text shows. Pasting and
// dropping are refused: a paste attempt calls `paste` instead. Every key press calls
// `activity` with its auto-repeat flag. A screen reader calls the box `name`. Tab and
// Shift+Tab leave the box and Return asks for `submit` (a typed text has no tab or line
// break of its own), except while the input method composes: its Return is its own.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    property string text
    property bool composing: false
    property int limit: 0
    property string name

    signal activity(bool isRepeat)
    signal paste()
    signal submit()

    readonly property CommittedTextGuard guard: CommittedTextGuard {
        target: area
        limit: root.limit
        onCommitted: committedText => root.text = committedText
        onComposingChanged: root.composing = composing
        onActivity: isRepeat => root.activity(isRepeat)
        onPaste: root.paste()
    }

    TextArea {
        id: area
        objectName: "editorArea"
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        persistentSelection: true
        font.pixelSize: 22
        Accessible.name: root.name
        Keys.onPressed: event => {
            if (FieldKeys.leaveOnTab(area, event) || !FieldKeys.isReturn(event) || FieldKeys.composing(area))
                return
            event.accepted = true
            if (!(event.modifiers & Qt.ShiftModifier))
                root.submit()
        }
        Component.onCompleted: {
            text = root.text
            cursorPosition = length
        }
    }
}
