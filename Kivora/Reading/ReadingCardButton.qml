import QtQuick
import Kivora.DesignSystem

// A card that is one button: the whole card reacts to clicks and to Space or Return, and a
// screen reader hears it by `name`. Pressed it dims to 0.88.
Item {
    id: root

    property color accent: "transparent"
    property real cornerRadius: 18
    property real padding: 14
    property string name
    property bool selected: false
    property real minimumHeight: 0
    // The content item is laid out at the card's width less the padding.
    default property alias content: inner.data

    signal clicked()

    implicitHeight: card.implicitHeight
    opacity: press.pressed ? 0.88 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()

    InteractiveCard {
        id: card
        anchors.fill: parent
        accent: root.accent
        cornerRadius: root.cornerRadius
        Item {
            width: card.width
            implicitHeight: Math.max(root.minimumHeight,
                                     (inner.children.length > 0 ? inner.children[0].implicitHeight : 0) + 2 * root.padding)
            Item {
                id: inner
                x: root.padding
                y: (parent.height - (children.length > 0 ? children[0].implicitHeight : 0)) / 2
                width: parent.width - 2 * root.padding
            }
        }
    }
    MouseArea {
        id: press
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
