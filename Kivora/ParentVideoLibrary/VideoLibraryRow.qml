import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// One video of the parents' list: its cover with the duration, its name and tag line, its
// review label, and for a video of this computer's own the delete button. Every row but the
// last has a divider under it, inset past the cover. Only the row the keyboard is on
// (`keyboardRow`) puts its buttons in the Tab order; it is framed while its list has the
// keyboard (`framed`).
Item {
    id: root

    required property var row
    property bool last: false
    property bool keyboardRow: false
    property bool framed: false
    readonly property int buttonFocus: keyboardRow ? Qt.StrongFocus : Qt.ClickFocus
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal removeRequested()
    signal reviewRequested()
    signal editRequested()
    signal progressRequested()

    implicitHeight: content.implicitHeight + 20
    // The list gives the keyboard to its current row: a reader hears the video's name.
    Accessible.role: Accessible.ListItem
    Accessible.name: row.name

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 84
            Layout.preferredHeight: 50
            radius: 6
            clip: true
            gradient: Gradient {
                GradientStop { position: 0; color: "#3a3f47" }
                GradientStop { position: 1; color: "#15181c" }
            }

            SymbolIcon {
                visible: cover.status !== Image.Ready
                anchors.centerIn: parent
                name: "play.rectangle.fill"
                size: 22
                color: "white"
            }
            Image {
                id: cover
                anchors.fill: parent
                source: root.row.cover
                sourceSize: Qt.size(168, 100)
                fillMode: Image.PreserveAspectCrop
                Accessible.ignored: true
            }
            Rectangle {
                visible: root.row.clock !== ""
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 3
                width: clock.implicitWidth + 8
                height: clock.implicitHeight + 2
                radius: 3
                color: Qt.rgba(0, 0, 0, 0.75)

                StorybookText {
                    id: clock
                    anchors.centerIn: parent
                    text: root.row.clock
                    font.pixelSize: 10
                    color: "white"
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            StorybookText {
                Layout.fillWidth: true
                text: root.row.name
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                StorybookToolTip {
                    visible: nameHover.hovered
                    text: root.row.name
                }

                HoverHandler { id: nameHover }
            }
            StorybookText {
                Layout.fillWidth: true
                text: root.row.tagLine
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
                elide: Text.ElideRight
            }
        }

        // The cover and name above form the progress button (its hit area lies over them).
        StorybookText {
            text: "观看进度"
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
        SymbolIcon {
            id: chevron
            name: "chevron.right"
            size: 12
            color: root.kivoraPalette.inkSecondary
        }

        StorybookText {
            visible: root.row.reviewLabel !== ""
            text: root.row.reviewLabel
            font.pixelSize: StorybookStyle.subheadlineSize
            color: root.kivoraPalette.inkSecondary
        }

        StorybookSecondaryButton {
            visible: root.row.needsDecision
            text: "审核"
            Accessible.description: root.row.name
            onClicked: root.reviewRequested()
            focusPolicy: root.buttonFocus
        }

        StorybookSecondaryButton {
            visible: root.row.editable
            text: "编辑"
            Accessible.description: root.row.name
            onClicked: root.editRequested()
            focusPolicy: root.buttonFocus
        }

        StorybookCompactButton {
            id: removeButton
            visible: root.row.editable
            Accessible.name: "删除《" + root.row.name + "》"
            StorybookToolTip {
                visible: removeButton.hovered
                text: "删除视频"
            }
            contentItem: SymbolIcon { name: "trash"; size: 16; color: root.kivoraPalette.brandCoral }
            onClicked: root.removeRequested()
            focusPolicy: root.buttonFocus
        }
    }

    AbstractButton {
        objectName: "progressButton"
        x: content.x
        y: content.y
        width: chevron.x + chevron.width
        height: content.height
        Accessible.role: Accessible.Button
        Accessible.name: "查看《" + root.row.name + "》的观看进度"
        onClicked: root.progressRequested()
        focusPolicy: root.buttonFocus
    }

    Rectangle {
        objectName: "rowFocusFrame"
        anchors.fill: parent
        anchors.margins: 2
        visible: root.framed
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: root.kivoraPalette.brandPrimary
    }

    Rectangle {
        visible: !root.last
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 112
        height: 1
        color: root.kivoraPalette.cardBorder
    }
}
