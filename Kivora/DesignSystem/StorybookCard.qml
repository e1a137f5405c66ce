import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// A storybook card around one content item: `padding` on every edge, the full width it is
// given (content stays at the leading edge), corner radius 18, never highlighted.
// A transparent `accent` means no accent.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property color accent: "transparent"
    property real padding: 16
    default property alias content: contentArea.data

    readonly property alias outlineColor: surface.outlineColor
    readonly property Item contentItem: contentArea.children.length > 0 ? contentArea.children[0] : null

    implicitWidth: (contentItem ? contentItem.implicitWidth : 0) + 2 * padding
    implicitHeight: (contentItem ? contentItem.height : 0) + 2 * padding
    Layout.fillWidth: true

    StorybookCardSurface {
        id: surface
        anchors.fill: parent
        kivoraPalette: root.kivoraPalette
        accent: root.accent
        cornerRadius: 18
    }

    Item {
        id: contentArea
        x: root.padding
        y: root.padding
        width: Math.max(0, root.width - 2 * root.padding)
        height: Math.max(0, root.height - 2 * root.padding)
    }

    ColorScheme {
        target: root
        kivoraPalette: root.kivoraPalette
    }
}
