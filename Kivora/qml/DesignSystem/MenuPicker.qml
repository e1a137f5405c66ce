import QtQuick
import QtQuick.Controls

// A menu picker in the program's controls style. A screen reader hears it by what it
// chooses (the page sets `Accessible.name`: "日志分类", "孩子"), then the value chosen now;
// the style's text field that shows the value stays out of the accessibility tree, where it
// would be a second control without a name.
ComboBox {
    Accessible.description: displayText
    Component.onCompleted: contentItem.Accessible.ignored = true
}
