import QtQuick

// A system symbol drawn from the Material Icons font, `size` points square. A picture only:
// screen readers never hear its ligature ("home", "chevron_left"); a control whose only
// content is a symbol carries its own Chinese name.
Item {
    id: root

    property string name
    property real size: 17
    property color color: "black"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    onNameChanged: {
        if (name !== "" && Symbols.ligature(name) === "")
            console.warn("SymbolIcon: no symbol called", name)
    }

    StorybookText {
        // The font takes whole pixel sizes; scaling keeps fractional sizes exact.
        readonly property int wholeSize: Math.max(1, Math.ceil(root.size))

        anchors.centerIn: parent
        Accessible.ignored: true
        text: Symbols.ligature(root.name)
        font.family: Symbols.fontFamily
        font.pixelSize: wholeSize
        scale: root.size / wholeSize
        color: root.color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
