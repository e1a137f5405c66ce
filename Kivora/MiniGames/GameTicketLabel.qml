import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.MiniGames

// The wish tickets of a game: the offer before a win (`settled` false, with what the
// child has to achieve) or the tickets paid after it. Muted at 0 tickets, mint once
// settled, gold while offered; the amount with " 张心愿券" stands out in primary ink and
// is never split over two lines.
Item {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property var prize: ({ amount: 0, reason: "" })
    property bool settled: false
    property string accomplishment: ""

    readonly property int amount: prize && prize.amount !== undefined ? prize.amount : 0
    readonly property color tint: amount <= 0 ? kivoraPalette.inkMuted
                                              : (settled ? kivoraPalette.brandMint : kivoraPalette.brandGold)
    readonly property var parts: GameTicketText.labelParts(prize || {}, settled, accomplishment)
    readonly property string plainText: parts.before + parts.emphasis + parts.after

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    Layout.fillWidth: true
    Accessible.role: Accessible.StaticText
    Accessible.name: plainText

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.kivoraPalette.card
    }
    Rectangle {
        objectName: "ticketFill"
        anchors.fill: parent
        radius: 12
        color: StorybookStyle.withOpacity(root.tint, StorybookStyle.isCozyNight(root.kivoraPalette) ? 0.18 : 0.11)
        border.width: 1
        border.color: StorybookStyle.withOpacity(root.tint, 0.28)
    }

    RowLayout {
        id: row
        x: 12
        y: 7
        width: root.width - 24
        spacing: 9

        SymbolIcon {
            objectName: "ticketSymbol"
            name: "ticket.fill"
            size: root.settled ? 20 : 16
            color: root.tint
        }
        Text {
            objectName: "ticketText"
            Layout.fillWidth: true
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            color: root.kivoraPalette.inkSecondary
            font.pixelSize: root.settled ? StorybookStyle.headlineSize : StorybookStyle.calloutSize
            font.bold: root.settled
            text: root.escaped(root.parts.before)
                  + (root.parts.emphasis === "" ? ""
                     : "<font color=\"" + root.kivoraPalette.inkPrimary + "\"><b><span style=\"font-size:"
                       + (root.settled ? StorybookStyle.title3Size : StorybookStyle.headlineSize) + "px\">"
                       // Styled text takes a no-break space as a blank unless written as
                       // an entity.
                       + root.escaped(StorybookStyle.unbroken(root.parts.emphasis)).replace(/\u00a0/g, "&nbsp;")
                       + "</span></b></font>")
                  + root.escaped(root.parts.after)
            Accessible.ignored: true
        }
    }
}
