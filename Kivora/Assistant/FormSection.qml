import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// One group of a settings form: a header above a card holding the rows.
ColumnLayout {
    id: root

    property string title
    // Replaces the plain title (a row with a menu, for instance).
    property alias header: headerSlot.data
    default property alias rows: body.data
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 6

    Item {
        id: headerSlot
        Layout.fillWidth: true
        implicitHeight: Math.max(titleText.visible ? titleText.implicitHeight : 0, childrenRect.height)
        StorybookText {
            id: titleText
            visible: headerSlot.children.length === 1
            text: root.title
            font.bold: true
            color: root.kivoraPalette.inkSecondary
            Accessible.role: Accessible.Heading
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 24
        radius: 12
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder

        ColumnLayout {
            id: body
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 10
        }
    }
}
