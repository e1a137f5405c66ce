import QtQuick

// A capsule of segments, one per option in `options` order. The segment of the option
// equal to `selection` is filled with `accent` (or brandPrimary) with white bold text;
// clicking a segment makes its option the selection (and emits `activated`).
// `title` and the optional `icon` map an option to its text and symbol name.
CapsuleBar {
    id: root

    property var options: []
    property var title: function (option) { return String(option) }
    property var icon: null
    property var selection
    // Transparent: brandPrimary.
    property color accent: "transparent"

    signal activated(var option)

    Accessible.role: Accessible.Grouping

    Repeater {
        model: root.options

        CapsuleChoice {
            required property var modelData

            selected: modelData === root.selection
            text: root.title(modelData)
            symbol: root.icon ? root.icon(modelData) : ""
            textColor: selected ? "white" : root.kivoraPalette.inkSecondary
            fillColor: selected ? (StorybookStyle.hasAccent(root.accent) ? root.accent : root.kivoraPalette.brandPrimary)
                                : "transparent"
            onClicked: {
                root.selection = modelData
                root.activated(modelData)
            }
        }
    }
}
