import QtQuick

// The design system's text: plain text unless a view asks otherwise. Text that comes from
// outside the program (feeds, cloud payloads, file names, children's names, web pages)
// keeps its markup literal and never loads what the markup points at; only the program's
// own fixed strings may choose rich text. A screen reader reads every shown line as static
// text; inside a control (a button, a field) the control speaks for it, and a view sets
// `Accessible.ignored` where another item already says the same.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
