import QtQuick
import QtQuick.Controls
import Kivora.DesignSystem
import Kivora.Assistant

// The multi-line field in which the child writes a question: plain text in 16 points, a
// vertical scroller when needed. Return inserts a line break. Pasting while the clipboard
// holds a picture hands the clipboard to `pasteImage` instead of pasting any text; a
// field that is not editable pastes nothing.
ScrollView {
    id: root
    // A focus scope, which would report the keyboard's focus as an unnamed panel beside
    // the control that has it.
    Accessible.ignored: true

    property string text
    property bool editable: true
    // Called when the child pastes while the clipboard holds a picture.
    property var pasteImage: function () {}
    property alias placeholderText: area.placeholderText
    readonly property TextArea area: area

    signal edited(string text)

    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    // The page's text replaces the field's only when it differs, so the insertion point
    // stays where the child left it. A handler, not a binding: the field's own edits change
    // the text the binding would compare with.
    onTextChanged: if (area.text !== root.text) area.text = root.text
    Component.onCompleted: area.text = root.text

    TextArea {
        id: area
        objectName: "questionEditor"
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        readOnly: !root.editable
        selectByMouse: true
        font.pixelSize: 16
        color: EnvironmentValues.kivoraPalette.inkPrimary
        placeholderTextColor: EnvironmentValues.kivoraPalette.inkMuted
        background: null
        Accessible.name: "问题"

        onTextChanged: if (text !== root.text) root.edited(text)

        Keys.onPressed: event => {
            if (!event.matches(StandardKey.Paste))
                return
            if (!area.readOnly && ClipboardPicture.available()) {
                root.pasteImage()
                event.accepted = true
            }
        }
    }
}
