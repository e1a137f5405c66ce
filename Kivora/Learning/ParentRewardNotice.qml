import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// The one-time notice of a parent's latest reward or deduction; "收好" puts it away.
Rectangle {
    id: root

    required property TodayOverview overview
    readonly property var palette: EnvironmentValues.kivoraPalette

    objectName: "parentRewardNotice"
    implicitHeight: row.implicitHeight + 12
    radius: 10
    color: StorybookStyle.withOpacity(palette.brandGold, 0.13)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 8

        SymbolIcon {
            name: "ticket.fill"
            size: StorybookStyle.calloutSize + 5
            color: root.palette.brandGold
        }
        StorybookText {
            objectName: "praiseAmount"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.overview.praiseText
            color: root.palette.inkPrimary
            font.pixelSize: StorybookStyle.calloutSize
            font.bold: true
        }
        StorybookText {
            objectName: "praiseNote"
            id: parentNote
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root.overview.praiseNote
            color: root.palette.inkPrimary
            font.pixelSize: StorybookStyle.calloutSize
            elide: Text.ElideRight
            maximumLineCount: 1
            StorybookToolTip {
                visible: noteHover.hovered && parentNote.text !== ""
                text: parentNote.text
            }
            HoverHandler { id: noteHover }
        }
        StorybookSecondaryButton {
            objectName: "dismissPraiseButton"
            text: "收好"
            font.pixelSize: StorybookStyle.calloutSize
            verticalPadding: 4
            onClicked: root.overview.dismissPraise()
        }
    }
}
