import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// One entry of the side column's navigation list: a medallion, the title and, at the
// trailing edge, the badge or (for a locked module without one) a lock. The selected row
// sits on a brandPrimary capsule in white; a row under the pointer on a card capsule.
// A click never takes the keyboard focus, so choosing a page leaves the page's key capture
// alone; Tab reaches every row, Up and Down move between the rows, Return or Space opens one.
AbstractButton {
    id: control

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    required property int page
    required property string title
    required property string symbol
    required property color accent
    property string badge: ""
    property bool locked: false
    property bool highlighted: false
    // The side column's hovered page: the background of a row that is not selected.
    property bool hoverLit: false

    readonly property color foreground: highlighted ? "white" : kivoraPalette.inkPrimary

    // Tells the rows apart from the other controls of the side column's Tab order.
    readonly property bool sidebarRow: true

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    horizontalPadding: 8
    verticalPadding: 2
    // Low enough that every row of the side column shows whole at the default window size.
    implicitHeight: Math.max(33, implicitContentHeight + topPadding + bottomPadding)
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: badge !== "" ? badge : (locked ? "未解锁" : "")
    Accessible.selectable: true
    Accessible.selected: highlighted
    Keys.onUpPressed: FocusMoves.moveToPeer(control, false, item => item.sidebarRow === true)
    Keys.onDownPressed: FocusMoves.moveToPeer(control, true, item => item.sidebarRow === true)

    background: Rectangle {
        radius: height / 2
        color: control.highlighted ? control.kivoraPalette.brandPrimary
                                   : control.hoverLit ? control.kivoraPalette.card : "transparent"
    }

    contentItem: RowLayout {
        spacing: 9

        StorybookIconMedallion {
            Layout.alignment: Qt.AlignVCenter
            kivoraPalette: control.kivoraPalette
            icon: control.symbol
            color: control.highlighted ? "white" : control.accent
            size: 28
        }
        Text {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: control.title
            color: control.foreground
            font.pixelSize: StorybookStyle.title3Size
            font.weight: control.highlighted ? Font.Bold : Font.Medium
            elide: Text.ElideRight
        }
        Rectangle {
            objectName: "rowBadge"
            visible: control.badge !== ""
            Layout.leftMargin: 2
            implicitWidth: badgeText.implicitWidth + 14
            implicitHeight: badgeText.implicitHeight + 4
            radius: height / 2
            color: StorybookStyle.withOpacity(control.foreground, 0.12)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: control.badge
                color: control.foreground
                font.pixelSize: StorybookStyle.subheadlineSize
                font.bold: true
            }
        }
        SymbolIcon {
            objectName: "rowLock"
            visible: control.badge === "" && control.locked
            Layout.leftMargin: 2
            name: "lock.fill"
            size: 14
            color: control.foreground
        }
    }
}
