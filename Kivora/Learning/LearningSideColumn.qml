import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Practice
import Kivora.Learning

// The side column of the learning window: who is learning (with the child switch), the
// navigation list (the learning hall, then each module group with its modules and the
// dictionary after the vocabulary module) and at its foot the theme picker, the family
// sync state and the parent centre. Rows go through the window's navigator, the two buttons
// through the leave guard.
Rectangle {
    id: root

    required property TrainingViewState viewState
    property bool canSwitchChild: false
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    // The page whose row is under the pointer; -1 for none.
    property int hoveredPage: -1

    function hoverRow(page, hovered) {
        if (hovered)
            hoveredPage = page
        else if (hoveredPage === page)
            hoveredPage = -1
    }

    // The row of the shown page (the hall's when that row is hidden), which takes the keyboard
    // when it moves to the side column.
    function currentRow() {
        let found = null
        for (let index = 0; index < pageRows.count; ++index) {
            const entry = pageRows.itemAt(index)
            if (entry && (found === null || entry.page === root.viewState.highlightedPage))
                found = entry.row
        }
        return found
    }

    // The keyboard on a row follows the page shown: after a page's shortcut (Ctrl+1…) it is on
    // that page's row, not on the row of the page one came from.
    Connections {
        target: root.viewState
        function onShownPageChanged() {
            const focused = root.Window.activeFocusItem
            if (!focused || focused.sidebarRow !== true)
                return
            const row = root.currentRow()
            if (row && row !== focused)
                row.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    color: kivoraPalette.sidebar

    component NavigationRow: SidebarRow {
        // The page's name in the model ("today", "typing"...).
        required property string pageName
        Layout.fillWidth: true
        kivoraPalette: root.kivoraPalette
        objectName: "pageEntry_" + pageName
        highlighted: root.viewState.highlightedPage === page
        hoverLit: root.hoveredPage === page
        onHoveredChanged: root.hoverRow(page, hovered)
        onClicked: root.viewState.openPage(page)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Rectangle {
            objectName: "childHeader"
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 20
            radius: 16
            color: root.kivoraPalette.card
            border.width: 1
            border.color: root.kivoraPalette.cardBorder

            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8

                ChildAvatarButton {
                    profileID: root.viewState.profileID
                    size: 44
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4

                    Text {
                        id: childName
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        objectName: "childName"
                        Layout.fillWidth: true
                        text: root.viewState.childName
                        textFormat: Text.PlainText
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.title3Size
                        font.bold: true
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        HoverHandler { id: nameHover }
                        StorybookToolTip {
                            visible: nameHover.hovered && childName.truncated
                            text: childName.text
                        }
                    }
                    LearningBadge {
                        objectName: "gradeBadge"
                        kivoraPalette: root.kivoraPalette
                        color: root.kivoraPalette.brandWarm
                        text: root.viewState.grade + " 年级"
                    }
                }
                StorybookCompactButton {
                    objectName: "switchChildButton"
                    visible: root.canSwitchChild
                    focusPolicy: Qt.TabFocus
                    kivoraPalette: root.kivoraPalette
                    text: "切换孩子"
                    onClicked: root.viewState.requestChildSwitch()
                }
            }
        }

        ScrollView {
            objectName: "navigationList"
            // A focus scope, which would report the keyboard's focus as an unnamed panel
            // beside the row that has it: a reader hears the rows alone.
            Accessible.ignored: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: parent.width
                spacing: 3

                // One row per page; a group's first row comes under the group's header. The
                // rows stay when a badge or a lock changes, and so does the keyboard on one.
                Repeater {
                    id: pageRows
                    model: root.viewState.sidebarPages

                    ColumnLayout {
                        id: pageEntry
                        required property int page
                        required property string pageName
                        required property string title
                        required property string icon
                        required property string colorName
                        required property string badge
                        required property bool locked
                        required property string groupTitle
                        readonly property alias row: pageRow
                        Layout.fillWidth: true
                        spacing: 3

                        Text {
                            visible: pageEntry.groupTitle !== ""
                            Layout.leftMargin: 10
                            Layout.topMargin: 4
                            text: pageEntry.groupTitle
                            color: root.kivoraPalette.inkSecondary
                            font.pixelSize: StorybookStyle.subheadlineSize
                            font.bold: true
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        NavigationRow {
                            id: pageRow
                            page: pageEntry.page
                            pageName: pageEntry.pageName
                            title: pageEntry.title
                            symbol: pageEntry.icon
                            accent: root.kivoraPalette[pageEntry.colorName]
                            badge: pageEntry.badge
                            locked: pageEntry.locked
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "sidebarFooter"
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: root.kivoraPalette.sidebarDivider
            }
            ThemePickerBar {
                objectName: "themePicker"
                Layout.alignment: Qt.AlignHCenter
            }
            RowLayout {
                objectName: "familySyncStatus"
                Layout.alignment: Qt.AlignHCenter
                spacing: 6

                SymbolIcon {
                    visible: root.viewState.learnsLocally
                    name: "desktopcomputer"
                    size: 14
                    color: root.kivoraPalette.inkSecondary
                }
                Rectangle {
                    objectName: "syncDot"
                    visible: !root.viewState.learnsLocally
                    implicitWidth: 7
                    implicitHeight: 7
                    radius: 3.5
                    color: root.viewState.familySynced ? root.kivoraPalette.brandMint : root.kivoraPalette.brandWarm
                }
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    objectName: "familySyncText"
                    text: root.viewState.familySyncText
                    color: root.kivoraPalette.inkSecondary
                    font.pixelSize: StorybookStyle.subheadlineSize
                }
            }
            AbstractButton {
                objectName: "parentCenterButton"
                Layout.fillWidth: true
                focusPolicy: Qt.TabFocus
                verticalPadding: 8
                Accessible.role: Accessible.Button
                Accessible.name: "家长管理"
                onClicked: root.viewState.requestParentCenter()

                background: Rectangle {
                    radius: 12
                    color: StorybookStyle.withOpacity(root.kivoraPalette.brandGold, parent.pressed ? 0.28 : 0.17)
                    border.width: 1
                    border.color: StorybookStyle.withOpacity(root.kivoraPalette.brandGold, 0.4)
                }
                contentItem: Item {
                    implicitWidth: parentLabel.implicitWidth
                    implicitHeight: parentLabel.implicitHeight
                    Row {
                        id: parentLabel
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock.shield.fill"
                            size: 16
                            color: root.kivoraPalette.inkPrimary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "家长管理"
                            color: root.kivoraPalette.inkPrimary
                            font.pixelSize: StorybookStyle.title3Size
                            font.bold: true
                        }
                    }
                }
            }
        }
    }
}
