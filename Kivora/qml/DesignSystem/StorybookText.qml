import QtQuick

// The design system's text: plain text unless a view asks otherwise. Text that comes from
// outside the program (feeds, cloud payloads, file names, children's names, web pages)
// keeps its markup literal and never loads what the markup points at; only the program's
// own fixed strings may choose rich text.
Text {
    textFormat: Text.PlainText
}
